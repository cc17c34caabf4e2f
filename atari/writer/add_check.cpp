// Whether files can be added to an image, and if not, why (why_cannot_add in disk_writer.hpp).

#include "bytes.hpp"
#include "digits.hpp"
#include "disk/dos2_layout.hpp"
#include "disk/sectors.hpp"
#include "disk/spartados.hpp"
#include "writer/disk_writer.hpp"
#include "writer/dos2_volume.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace harlune {
namespace {

using dos2_volume::Held;
using dos2_volume::held_sectors;
using dos2_volume::Layout;
using ReadVolume = dos2_volume::Volume<const unsigned char>;

// What a refusal tells to do, where a new disk can take the files that this one holds.
constexpr std::string_view make_new = ", so no files can be added to it: make a new disk from its files instead.";

AddAnswer refused(AddRefusal refusal, std::string reason)
{
    return {refusal, std::move(reason), {}};
}

// How the VTOC disagrees with the chains or with itself, or "".
std::string disagreement(const ReadVolume& volume, const std::vector<bool>& held)
{
    for (std::size_t n = 1; n <= volume.layout.last; ++n) {
        if (held[n] && volume.is_free(n)) {
            return "it marks sector " + to_decimal(n) + " as free, yet the disk uses it";
        }
    }
    const std::size_t counted = word(volume.sector(vtoc_sector), 3);
    const std::size_t mapped = volume.free_between(0, volume.first_map_last());
    if (counted != mapped) {
        return "it counts " + to_decimal(counted) + " free sectors, yet its map marks " + to_decimal(mapped);
    }
    if (volume.layout.second_vtoc) {
        const Bytes first = volume.sector(vtoc_sector);
        const Bytes second = volume.sector(second_vtoc_sector);
        const std::size_t second_counted = word(second, dos2_volume::second_free_at);
        const std::size_t second_mapped = volume.free_between(second_map_from, volume.layout.last);
        if (second_counted != second_mapped) {
            return "the second VTOC, in sector 1024, counts " + to_decimal(second_counted)
                + " free sectors, yet its map marks " + to_decimal(second_mapped);
        }
        constexpr std::size_t mirrored = map_at + dos2_volume::mirrored_from / 8;
        constexpr std::size_t mirrored_end = map_at + second_map_from / 8;
        if (!std::equal(first.begin() + mirrored, first.begin() + mirrored_end, second.begin())) {
            return "its two maps of sectors 48–719, in sectors 360 and 1024, differ";
        }
    }
    return "";
}

// How many sectors for files hold data, though no chain holds them.
std::size_t unaccounted(const ReadVolume& volume, const std::vector<bool>& held)
{
    std::size_t count = 0;
    for (std::size_t n = 1; n <= volume.layout.last; ++n) {
        count
            += dos2_volume::is_for_files(volume.layout, n) && !held[n] && !holds_only_fill(volume.sector(n)) ? 1U : 0U;
    }
    return count;
}

AddAnswer unreadable(const std::string& error)
{
    return refused(
        AddRefusal::unreadable, "This image cannot be read (" + error + "), so no files can be added to it.");
}

} // namespace

AddAnswer why_cannot_add(std::span<const unsigned char> image, const DiskImage& read)
{
    if (read.container == "DCM") {
        return refused(AddRefusal::dcm,
            "This is a DCM archive, a disk packed by DiskComm, and files can be added only to an ATR or XFD image: "
            "make a new disk from its files instead.");
    }
    const FoundSectors<const unsigned char> found = find_sectors(image);
    if (!found.error.empty()) {
        return unreadable(found.error);
    }
    const Disk& disk = found.disk;
    if (is_spartados(disk)) {
        return refused(AddRefusal::spartados,
            "This is a " + (read.file_system.empty() ? std::string("SpartaDOS") : read.file_system)
                + " disk: files can be added only to a disk of Atari DOS 2.0S, DOS 2.5 or MyDOS; make a new disk "
                  "instead.");
    }
    for (std::size_t n = 1; n <= disk.sector_count; ++n) {
        if (disk.sector(n).empty()) {
            return refused(AddRefusal::cut,
                "The image is cut short: it ends before sector " + to_decimal(n) + " of its "
                    + to_decimal(disk.sector_count)
                    + ", so no files can be added to it; make a new disk from its files instead.");
        }
    }
    const Layout* const sectors_layout = dos2_volume::layout_of(disk, false);
    if (sectors_layout == nullptr) {
        return read.error.empty() ? refused(AddRefusal::layout,
                   "Files can be added only to a disk of 720 sectors (of 128 or 256 bytes) or of 1040 sectors of 128 "
                   "bytes, and this image holds "
                       + density_of(disk) + ": make a new disk from its files instead.")
                                  : unreadable(read.error);
    }
    const ReadVolume volume{disk, *sectors_layout};
    // Where the reader found no DOS directory, nothing but the boot, the VTOCs and the directory
    // accounts for a sector.
    const Held held = read.error.empty() ? held_sectors(volume) : Held{std::vector<bool>(disk.sector_count + 1)};
    if (!held.any_file && unaccounted(volume, held.sectors) > 0) {
        return refused(AddRefusal::boot_disk,
            "This is a boot disk whose program uses sectors outside the directory, so files added would be written "
            "over it: make a new disk instead.");
    }
    if (!read.error.empty()) {
        return unreadable(read.error);
    }
    const auto damaged = std::find_if(
        read.entries.begin(), read.entries.end(), [](const DiskEntry& entry) { return !entry.damage.empty(); });
    if (damaged != read.entries.end()) {
        return refused(
            AddRefusal::damaged, "A file on this disk is damaged (" + damaged->damage + ")" + std::string(make_new));
    }
    const Layout* const layout = dos2_volume::layout_of(disk, true);
    if (layout == nullptr) {
        const Bytes vtoc = disk.sector(vtoc_sector);
        return refused(AddRefusal::layout,
            "This disk's VTOC gives code " + to_decimal(vtoc[0]) + " and " + to_decimal(word(vtoc, 1))
                + " sectors for files, not what DOS 2.0S, DOS 2.5 or MyDOS write on a disk of " + density_of(disk)
                + std::string(make_new));
    }
    const ReadVolume checked{disk, *layout};
    const std::string error = disagreement(checked, held.sectors);
    if (!error.empty()) {
        return refused(
            AddRefusal::vtoc, "This disk's VTOC disagrees with its files (" + error + ")" + std::string(make_new));
    }
    if (checked.free_entries(held.directory_room).empty()) {
        return refused(AddRefusal::full,
            "This disk's directory has no entry left for a new file, so no files can be added to it: put them on a new "
            "disk.");
    }
    const std::size_t empty = checked.empty_sectors().size();
    const std::size_t free_data = checked.free_sectors().size() - empty;
    if (empty == 0) {
        return refused(AddRefusal::full,
            "This disk has no empty sector left"
                + (free_data > 0 ? " (its " + to_decimal(free_data) + " free ones hold data)" : std::string())
                + ", so no files can be added to it: put them on a new disk.");
    }
    AddAnswer answer;
    if (free_data > 0) {
        answer.warning = "Of this disk's free sectors, " + to_decimal(free_data) + (free_data == 1 ? " holds" : " hold")
            + " data, a deleted file's or a program's that reads them itself: files added go only into the "
            + to_decimal(empty) + " empty ones.";
    }
    return answer;
}

} // namespace harlune
