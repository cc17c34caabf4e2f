#include "disk_model.hpp"
#include "digits.hpp"

namespace harlune {

std::string path_of(std::span<const DiskEntry> entries, std::size_t index)
{
    std::string path = entries[index].name;
    for (std::size_t folder = entries[index].folder; folder != top_folder; folder = entries[folder].folder) {
        path.insert(0, entries[folder].name + "/");
    }
    return path;
}

std::string density_shown(const DiskImage& image)
{
    if (image.density == Density::other) {
        return to_decimal(image.sector_count) + " sectors of " + to_decimal(image.sector_size) + " bytes";
    }
    return std::string(named(image.density).shown);
}

} // namespace harlune
