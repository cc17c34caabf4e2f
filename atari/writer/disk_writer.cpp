#include "writer/disk_writer.hpp"
#include "bytes.hpp"
#include "digits.hpp"
#include "disk/dos2_layout.hpp"
#include "disk/entry_name.hpp"
#include "disk/read.hpp"
#include "disk/sectors.hpp"
#include "named.hpp"
#include "writer/dos_names.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace harlune {
namespace {

struct Layout {
    std::size_t sector_size;
    std::size_t sector_count;
    std::size_t last; // the last sector that a file may take
    std::size_t total; // the VTOC's count of the sectors that files may take
    bool second_vtoc; // DOS 2.5's, in sector 1024, which maps sectors 720-1023
    std::string_view name;
};

// The three that make_disk writes, in DiskLayout's order, then others that DOS 2 and MyDOS write
// and add_files takes. DOS 2.0S maps sectors 0-719 and so never uses 720; MyDOS does; DOS 2.5
// leaves 720 out and uses 721-1023.
constexpr std::array<Layout, 5> layouts{{
    {128, 720, 719, 707, false, "a DOS 2.0S disk"},
    {128, 1040, 1023, dos25_enhanced_total, true, "a DOS 2.5 disk"},
    {256, 720, 720, 708, false, "a MyDOS disk"},
    {128, 720, 720, 708, false, "a MyDOS disk"},
    {256, 720, 719, 707, false, "a DOS 2 disk"},
}};

constexpr unsigned vtoc_code = 2;
constexpr std::size_t map_at = 10; // the VTOC's map: a bit for each sector from 0, 1 when free
constexpr std::size_t second_vtoc_sector = 1024;
constexpr std::size_t second_map_from = 720; // the second VTOC maps 720-1023 from its byte 84
constexpr std::size_t second_map_at = 84;
constexpr std::size_t second_free_at = 122;
// The second VTOC's bytes 0-83 repeat the first's map of sectors 48-719.
constexpr std::size_t mirrored_from = 48;

// A file's entry: in use, made by DOS 2.
constexpr unsigned dos2_file = 0x42;

// One boot sector, loaded at $0700, whose code at +6 clears carry (the boot went well) and returns;
// the address that the computer calls on reset is that return.
constexpr std::array<unsigned char, 8> boot_record = {0x00, 0x01, 0x00, 0x07, 0x07, 0x07, 0x18, 0x60};

void put_word(std::span<unsigned char> bytes, std::size_t at, std::size_t value)
{
    bytes[at] = static_cast<unsigned char>(value & 0xFFU);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8U & 0xFFU);
}

bool is_for_files(const Layout& layout, std::size_t n)
{
    return n > boot_sectors && n <= layout.last && (n < vtoc_sector || n >= root_directory + directory_sectors)
        && !(layout.second_vtoc && n == second_map_from);
}

std::size_t sectors_for(const Layout& layout, std::size_t size)
{
    const std::size_t room = layout.sector_size - 3;
    return std::max<std::size_t>(1, (size + room - 1) / room);
}

// An image's sectors, to read and write, and its VTOC.
struct Volume {
    WritableDisk disk;
    const Layout& layout;

    std::span<unsigned char> sector(std::size_t n) const { return disk.sector(n); }

    std::span<unsigned char> entry(std::size_t start, std::size_t i) const
    {
        return sector(start + i / entries_per_sector).subspan(i % entries_per_sector * entry_size, entry_size);
    }

    unsigned char& map_byte(std::size_t n) const
    {
        return layout.second_vtoc && n >= second_map_from
            ? sector(second_vtoc_sector)[second_map_at + (n - second_map_from) / 8]
            : sector(vtoc_sector)[map_at + n / 8];
    }

    static unsigned mask(std::size_t n) { return 0x80U >> (n % 8); }

    bool is_free(std::size_t n) const { return (map_byte(n) & mask(n)) != 0; }

    void mark(std::size_t n, bool free) const
    {
        unsigned char& byte = map_byte(n);
        byte = static_cast<unsigned char>(free ? byte | mask(n) : byte & ~mask(n));
    }

    std::size_t free_between(std::size_t from, std::size_t to) const
    {
        std::size_t count = 0;
        for (std::size_t n = from; n <= to; ++n) {
            count += is_free(n) ? 1U : 0U;
        }
        return count;
    }

    // The first VTOC counts what it maps; DOS 2.5's second counts the sectors from 720.
    std::size_t first_map_last() const { return layout.second_vtoc ? second_map_from - 1 : layout.last; }

    void write_counts() const
    {
        put_word(sector(vtoc_sector), 3, free_between(0, first_map_last()));
        if (layout.second_vtoc) {
            const std::span<unsigned char> first = sector(vtoc_sector);
            const std::span<unsigned char> second = sector(second_vtoc_sector);
            std::copy(first.begin() + map_at + mirrored_from / 8, first.begin() + map_at + second_map_from / 8,
                second.begin());
            put_word(second, second_free_at, free_between(second_map_from, layout.last));
        }
    }
};

// Where the files go: an entry of the top directory each, and the free sectors, lowest first, as
// DOS takes them.
struct Plan {
    std::vector<std::size_t> slots;
    std::vector<std::size_t> free;
    std::size_t needed = 0;
};

Plan plan_for(const Volume& volume, std::span<const FileToWrite> files)
{
    Plan plan;
    for (std::size_t i = 0; i < directory_entries; ++i) {
        const unsigned flags = volume.entry(root_directory, i)[0];
        if (flags == 0 || (flags & deleted) != 0) {
            plan.slots.push_back(i);
        }
    }
    for (std::size_t n = 1; n <= volume.layout.last; ++n) {
        if (is_for_files(volume.layout, n) && volume.is_free(n)) {
            plan.free.push_back(n);
        }
    }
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

// Every sector that the boot, the VTOCs, the directories and the files hold, by the chains.
std::vector<bool> held_sectors(const Volume& volume)
{
    const std::size_t count = volume.disk.sector_count;
    const std::size_t tail = volume.layout.sector_size - 3;
    std::vector<bool> held(count + 1);
    std::fill_n(held.begin() + 1, boot_sectors, true);
    std::fill_n(held.begin() + vtoc_sector, 1 + directory_sectors, true);
    if (volume.layout.second_vtoc) {
        held[second_vtoc_sector] = true;
    }
    std::vector<std::size_t> directories{root_directory};
    for (std::size_t next = 0; next < directories.size(); ++next) {
        const std::size_t start = directories[next];
        for (std::size_t i = 0; i < directory_entries; ++i) {
            const std::span<unsigned char> entry = volume.entry(start, i);
            if (entry[0] == 0) {
                break;
            }
            if (!is_live(entry[0])) {
                continue;
            }
            const std::size_t first = word(entry, 3);
            if ((entry[0] & folder_flag) != 0) {
                if (first > 0 && first + directory_sectors - 1 <= count && !held[first]) {
                    std::fill_n(held.begin() + static_cast<std::ptrdiff_t>(first), directory_sectors, true);
                    directories.push_back(first);
                }
                continue;
            }
            const bool long_link = (entry[0] & long_links) != 0;
            std::size_t n = first;
            for (std::size_t k = 0; k < word(entry, 1) && n != 0 && n <= count && !held[n]; ++k) {
                held[n] = true;
                const std::span<unsigned char> sector = volume.sector(n);
                const std::size_t high = long_link ? std::size_t{sector[tail]} : sector[tail] & 3U;
                n = high << 8U | sector[tail + 1];
            }
        }
    }
    return held;
}

// How the VTOC disagrees with the chains, or "".
std::string disagreement(const Volume& volume)
{
    const std::vector<bool> held = held_sectors(volume);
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
        const std::size_t second_counted = word(second, second_free_at);
        const std::size_t second_mapped = volume.free_between(second_map_from, volume.layout.last);
        if (second_counted != second_mapped) {
            return "the second VTOC, in sector 1024, counts " + to_decimal(second_counted)
                + " free sectors, yet its map marks " + to_decimal(second_mapped);
        }
        if (!std::equal(first.begin() + map_at + mirrored_from / 8, first.begin() + map_at + second_map_from / 8,
                second.begin())) {
            return "its two maps of sectors 48–719, in sectors 360 and 1024, differ";
        }
    }
    return "";
}

const Layout* layout_of(const WritableDisk& disk)
{
    const Bytes vtoc = disk.sector(vtoc_sector);
    const auto* const found = std::find_if(layouts.begin(), layouts.end(), [&](const Layout& layout) {
        return layout.sector_size == disk.sector_size && layout.sector_count == disk.sector_count
            && vtoc[0] == vtoc_code && word(vtoc, 1) == layout.total;
    });
    return found == layouts.end() ? nullptr : found;
}

// Why files cannot be added to the image as the reader read it, or "".
std::string why_cannot_add(const DiskImage& read)
{
    if (!read.error.empty()) {
        return "This image cannot be read (" + read.error + "), so no files can be added to it.";
    }
    if (is_spartados_family(read.file_system)) {
        return "This is a " + std::string(named(read.file_system).shown)
            + " disk: files can be added only to a disk of Atari DOS 2.0S, DOS 2.5 or MyDOS; make a new disk instead.";
    }
    if (read.container != Container::atr && read.container != Container::xfd) {
        return "Files can be added only to an ATR or XFD image, not to a " + std::string(named(read.container).shown)
            + " archive: make a new disk instead.";
    }
    const auto damaged = std::find_if(
        read.entries.begin(), read.entries.end(), [](const DiskEntry& entry) { return !entry.damage.empty(); });
    if (damaged != read.entries.end()) {
        return "A file on this disk is damaged (" + damaged->damage
            + "), so no files can be added to it: make a new disk from its files instead.";
    }
    return "";
}

// Why the files do not fit the free sectors of the disk named `where`, with what to do instead; or "".
std::string overfull(const Plan& plan, std::string_view where, std::string_view instead)
{
    if (plan.needed <= plan.free.size()) {
        return "";
    }
    return "The files take " + to_decimal(plan.needed) + " sectors, and " + std::string(where) + " has "
        + to_decimal(plan.free.size()) + " free: " + std::string(instead);
}

} // namespace

WrittenImage make_disk(std::span<const FileToWrite> files, DiskLayout disk_layout, DiskContainer container)
{
    const Layout& layout = layouts.at(static_cast<std::size_t>(disk_layout));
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
    const std::size_t data
        = boot_sectors * boot_sector_size + (layout.sector_count - boot_sectors) * layout.sector_size;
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
    volume.sector(vtoc_sector)[0] = vtoc_code;
    put_word(volume.sector(vtoc_sector), 1, layout.total);
    for (std::size_t n = 1; n <= layout.last; ++n) {
        volume.mark(n, is_for_files(layout, n));
    }
    const Plan plan = plan_for(volume, files);
    error = overfull(plan, layout.name,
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
    std::string error = why_cannot_add(read);
    if (!error.empty()) {
        return {error, {}};
    }
    std::vector<unsigned char> copy(image.begin(), image.end());
    const WritableDisk disk = find_sectors(std::span(copy)).disk;
    const Layout* layout = layout_of(disk);
    if (layout == nullptr) {
        return {"This disk is not laid out as DOS 2.0S, DOS 2.5 or MyDOS lay out a disk of its size, so no files can "
                "be added to it: make a new disk from its files instead.",
            {}};
    }
    for (std::size_t n = 1; n <= disk.sector_count; ++n) {
        if (disk.sector(n).empty()) {
            return {"The image is cut short: it ends before sector " + to_decimal(n)
                    + ", so no files can be added to it; make a new disk from its files instead.",
                {}};
        }
    }
    const Volume volume{disk, *layout};
    error = disagreement(volume);
    if (!error.empty()) {
        return {"This disk's VTOC disagrees with its files (" + error
                + "), so no files can be added to it: make a new disk from its files instead.",
            {}};
    }
    std::vector<std::string> taken;
    for (const DiskEntry& entry : read.entries) {
        if (entry.folder == top_folder) {
            taken.push_back(entry.name);
        }
    }
    error = misnamed(files, taken);
    if (!error.empty()) {
        return {error, {}};
    }
    const Plan plan = plan_for(volume, files);
    if (files.size() > plan.slots.size()) {
        return {"The disk's directory has room for " + to_decimal(plan.slots.size()) + " more files, not "
                + to_decimal(files.size()) + ": put the others on a new disk.",
            {}};
    }
    error = overfull(plan, "this disk", "leave some out, or put them on a new disk.");
    if (!error.empty()) {
        return {error, {}};
    }
    place(volume, files, plan);
    return {"", std::move(copy)};
}

} // namespace harlune
