#include "writer/disk_writer.hpp"
#include "bytes.hpp"
#include "digits.hpp"
#include "disk/dos2_layout.hpp"
#include "disk/entry_name.hpp"
#include "disk/read.hpp"
#include "disk/sectors.hpp"
#include "writer/dos2_volume.hpp"
#include "writer/dos_names.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace harlune {
namespace {

using dos2_volume::Layout;
using dos2_volume::put_word;
using Volume = dos2_volume::Volume<unsigned char>;

// A file's entry: in use, made by DOS 2.
constexpr unsigned dos2_file = 0x42;

// One boot sector, loaded at $0700, whose code at +6 clears carry (the boot went well) and returns;
// the address that the computer calls on reset is that return.
constexpr std::array<unsigned char, 8> boot_record = {0x00, 0x01, 0x00, 0x07, 0x07, 0x07, 0x18, 0x60};

std::size_t sectors_for(const Layout& layout, std::size_t size)
{
    const std::size_t room = layout.sector_size - 3;
    return std::max<std::size_t>(1, (size + room - 1) / room);
}

// Where the files go: an entry of the top directory each, and the empty free sectors, lowest
// first, as DOS takes them.
struct Plan {
    std::vector<std::size_t> slots;
    std::vector<std::size_t> free;
    std::size_t needed = 0;
};

Plan plan_for(const Volume& volume, std::span<const FileToWrite> files)
{
    Plan plan{volume.free_entries(dos2_volume::held_sectors(volume).directory_room), volume.empty_sectors(), 0};
    for (const FileToWrite& file : files) {
        plan.needed += sectors_for(volume.layout, file.bytes.size());
    }
    return plan;
}

// Why the files cannot go onto a disk that already has files named `taken`, or "".
std::string misnamed(std::span<const FileToWrite> files, std::span<const std::string> taken)
{
    std::vector<std::string> names(taken.begin(), taken.end());
    for (const FileToWrite& file : files) {
        if (!is_dos_name(file.name)) {
            return file.name
                + " is not a DOS name (up to eight letters and digits, the first a letter, then up to three after a "
                  "dot): rename it as the proposed DOS names do.";
        }
        if (std::find(names.begin(), names.end(), file.name) != names.end()) {
            return "Two files would be named " + file.name + " on the disk: give each its own name.";
        }
        names.push_back(file.name);
    }
    return "";
}

// Each file into the next free directory slot and its sectors: each sector ends with the file's
// number (its slot, 6 bits), the next sector's number (10 bits) and the count of bytes it holds.
void place(const Volume& volume, std::span<const FileToWrite> files, const Plan& plan)
{
    const std::size_t room = volume.layout.sector_size - 3;
    auto next_free = plan.free.begin();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileToWrite& file = files[i];
        const std::size_t slot = plan.slots[i];
        const std::size_t count = sectors_for(volume.layout, file.bytes.size());
        const std::vector<std::size_t> chain(next_free, next_free + static_cast<std::ptrdiff_t>(count));
        next_free += static_cast<std::ptrdiff_t>(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::span<unsigned char> sector = volume.sector(chain[k]);
            const Bytes part = file.bytes.subspan(k * room, std::min(room, file.bytes.size() - k * room));
            std::fill(std::copy(part.begin(), part.end(), sector.begin()), sector.end(), 0);
            const std::size_t next = k + 1 < count ? chain[k + 1] : 0;
            sector[room] = static_cast<unsigned char>(slot << 2U | next >> 8U);
            sector[room + 1] = static_cast<unsigned char>(next & 0xFFU);
            sector[room + 2] = static_cast<unsigned char>(part.size());
            volume.mark(chain[k], false);
        }
        const std::span<unsigned char> entry = volume.entry(root_directory, slot);
        const bool past_719 = *std::max_element(chain.begin(), chain.end()) >= second_map_from;
        entry[0] = static_cast<unsigned char>(volume.layout.second_vtoc && past_719 ? past_sector_719 : dos2_file);
        put_word(entry, 1, count);
        put_word(entry, 3, chain.front());
        put_entry_name(entry, name_at, file.name);
    }
    volume.write_counts();
}

// Why the files do not fit the sectors that they may take on the disk named `where` ("free", or
// "empty" on a disk whose free sectors may hold data), with what to do instead; or "".
std::string overfull(const Plan& plan, std::string_view where, std::string_view what, std::string_view instead)
{
    if (plan.needed <= plan.free.size()) {
        return "";
    }
    return "The files take " + to_decimal(plan.needed) + " sectors, and " + std::string(where) + " has "
        + to_decimal(plan.free.size()) + " " + std::string(what) + ": " + std::string(instead);
}

} // namespace

WrittenImage make_disk(std::span<const FileToWrite> files, DiskLayout disk_layout, DiskContainer container)
{
    const Layout& layout = dos2_volume::layouts.at(static_cast<std::size_t>(disk_layout));
    if (files.size() > directory_entries) {
        return {to_decimal(files.size())
                + " files are more than the 64 that a DOS directory holds: put the others "
                  "on a second disk.",
            {}};
    }
    std::string error = misnamed(files, {});
    if (!error.empty()) {
        return {error, {}};
    }
    // An ATR image keeps the three boot sectors in 128 bytes each, as its header names the size of
    // the others; an XFD image, whose size alone tells its sectors, pads them to a whole sector.
    const std::size_t boot_slot = container == DiskContainer::atr ? boot_sector_size : layout.sector_size;
    const std::size_t data = boot_sectors * boot_slot + (layout.sector_count - boot_sectors) * layout.sector_size;
    const std::size_t header = container == DiskContainer::atr ? atr_header : 0;
    std::vector<unsigned char> image(header + data);
    if (container == DiskContainer::atr) {
        image[0] = atr_signature[0];
        image[1] = atr_signature[1];
        put_word(image, 2, data / 16 & 0xFFFFU);
        put_word(image, 4, layout.sector_size);
        image[6] = static_cast<unsigned char>(data / 16 >> 16U);
    }
    const Volume volume{find_sectors(std::span(image)).disk, layout};
    std::copy(boot_record.begin(), boot_record.end(), volume.sector(1).begin());
    volume.sector(vtoc_sector)[0] = dos2_volume::vtoc_code;
    put_word(volume.sector(vtoc_sector), 1, layout.total);
    for (std::size_t n = 1; n <= layout.last; ++n) {
        volume.mark(n, dos2_volume::is_for_files(layout, n));
    }
    const Plan plan = plan_for(volume, files);
    error = overfull(plan, layout.name, "free",
        disk_layout == DiskLayout::dos20s
            ? "make a DOS 2.5 or MyDOS disk, which hold more, or put some files on a second disk."
            : "put some files on a second disk.");
    if (!error.empty()) {
        return {error, {}};
    }
    place(volume, files, plan);
    return {"", std::move(image)};
}

WrittenImage add_files(std::span<const unsigned char> image, std::span<const FileToWrite> files)
{
    const DiskImage read = read_disk_image(image);
    const AddAnswer answer = why_cannot_add(image, read);
    if (answer.refusal != AddRefusal::none) {
        return {answer.reason, {}};
    }
    std::vector<unsigned char> copy(image.begin(), image.end());
    const WritableDisk disk = find_sectors(std::span(copy)).disk;
    const Volume volume{disk, *dos2_volume::layout_of(disk, true)};
    std::vector<std::string> taken;
    for (const DiskEntry& entry : read.entries) {
        if (entry.folder == top_folder) {
            taken.push_back(entry.name);
        }
    }
    std::string error = misnamed(files, taken);
    if (!error.empty()) {
        return {error, {}};
    }
    const Plan plan = plan_for(volume, files);
    if (files.size() > plan.slots.size()) {
        return {"The disk's directory has room for " + to_decimal(plan.slots.size()) + " more files, not "
                + to_decimal(files.size()) + ": put the others on a new disk.",
            {}};
    }
    error = overfull(plan, "this disk", "empty", "leave some out, or put them on a new disk.");
    if (!error.empty()) {
        return {error, {}};
    }
    place(volume, files, plan);
    return {"", std::move(copy)};
}

} // namespace harlune
