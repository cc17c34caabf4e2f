#include "disk_model.hpp"

namespace harlune {

std::string path_of(std::span<const DiskEntry> entries, std::size_t index)
{
    std::string path = entries[index].name;
    for (std::size_t folder = entries[index].folder; folder != top_folder; folder = entries[folder].folder) {
        path.insert(0, entries[folder].name + "/");
    }
    return path;
}

} // namespace harlune
