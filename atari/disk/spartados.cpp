#include "disk/spartados.hpp"
#include "bytes.hpp"
#include "digits.hpp"
#include "disk/entry_name.hpp"

#include <algorithm>
#include <deque>
#include <iterator>

namespace harlune {
namespace {

// Boot sector 1: a jump at 6 whose high byte, at 7, is always $80 on these disks; then the
// table.
constexpr std::size_t signature_at = 7;
constexpr unsigned signature = 0x80;
constexpr std::size_t main_directory_at = 9;
constexpr std::size_t bitmap_count_at = 15;
constexpr std::size_t first_bitmap_at = 16;
constexpr std::size_t sector_size_code_at = 31;
constexpr std::size_t version_at = 32;
constexpr std::size_t boot_file_at = 40; // the first sector map of the file that the disk boots

constexpr std::size_t entry_size = 23;
constexpr std::size_t name_at = 6; // after the status, the first sector map and the size
constexpr unsigned in_use = 0x08;
constexpr unsigned deleted = 0x10;
constexpr unsigned subdirectory = 0x20;

// A map sector: the next map, the previous one, then the data sectors.
constexpr std::size_t map_header = 4;

// Who holds a sector that has been read: an index into the entries, or one of these.
constexpr std::size_t nobody = static_cast<std::size_t>(-1);
constexpr std::size_t the_main_directory = nobody - 1;
constexpr std::size_t the_boot_sectors = nobody - 2;
constexpr std::size_t the_bitmap = nobody - 3;

// A directory's length is in its own first entry, which comes first in its first data sector.
constexpr std::size_t length_in_first_entry = static_cast<std::size_t>(-1);

std::size_t three_bytes(Bytes bytes, std::size_t at)
{
    return word(bytes, at) | std::size_t{bytes[at + 2]} << 16U;
}

// 128, 256 or 512 for the codes $80, 0 and 1; 0 for any other.
std::size_t sector_size_of(unsigned code)
{
    switch (code) {
    case 0x80: return 128;
    case 0x00: return 256;
    case 0x01: return 512;
    default: return 0;
    }
}

bool is_printable(unsigned character)
{
    return character >= 0x20 && character < 0x7F;
}

// "1994-06-06 15:46" from the day, month and year, then hours, minutes and seconds; "" where
// they make no date. Two-digit years before 80 are taken as 20xx.
std::string modified_of(Bytes entry)
{
    const unsigned day = entry[17];
    const unsigned month = entry[18];
    const unsigned year = entry[19];
    const unsigned hours = entry[20];
    const unsigned minutes = entry[21];
    if (day < 1 || day > 31 || month < 1 || month > 12 || year > 99 || hours > 23 || minutes > 59) {
        return "";
    }
    return to_date_time(year < 80 ? 2000 + year : 1900 + year, month, day, hours, minutes);
}

struct SpartaReader {
    const Disk& disk;
    std::vector<DiskEntry>& entries;
    std::vector<std::size_t> holder; // per sector: who holds it
    std::vector<std::size_t> map_of; // per entry: its first sector map

    std::string holder_name(std::size_t n) const
    {
        switch (holder[n]) {
        case the_main_directory: return "the main directory";
        case the_boot_sectors: return "the boot sectors";
        case the_bitmap: return "the disk's bitmap";
        default: return entries[holder[n]].name;
        }
    }

    // Takes sector n for taker, or says why it cannot be taken.
    std::string take(std::size_t n, std::size_t taker, const std::string& named_by)
    {
        if (n == 0 || n > disk.sector_count) {
            return "sector " + to_decimal(n) + " is outside the disk's sectors 1–" + to_decimal(disk.sector_count)
                + ", yet " + named_by;
        }
        if (holder[n] == taker) {
            return "the list of its sectors loops back to sector " + to_decimal(n);
        }
        if (holder[n] != nobody) {
            return "sector " + to_decimal(n) + " is also part of " + holder_name(n);
        }
        if (disk.sector(n).empty()) {
            return "sector " + to_decimal(n) + " is missing: the image is truncated";
        }
        holder[n] = taker;
        return "";
    }

    // What could be read of a file or a directory: its bytes, and why no more where they stop short.
    struct Chain {
        std::vector<unsigned char> bytes;
        std::string damage; // "" when whole
    };

    // The `size` bytes of the file whose sector maps start at `map`, or those before the damage.
    Chain read_chain(std::size_t map, std::size_t size, std::size_t taker)
    {
        Chain chain;
        std::vector<unsigned char>& bytes = chain.bytes;
        const std::size_t per_map = (disk.sector_size - map_header) / 2;
        // A sector number of 0 ends the maps.
        const auto ended = [&] {
            return size == length_in_first_entry ? std::string("the list of its sectors ends before its first entry")
                                                 : "it is " + to_decimal(size)
                    + " bytes long, but the list of its sectors ends after " + to_decimal(bytes.size()) + " bytes";
        };
        std::size_t previous = 0;
        while (bytes.size() < size) {
            if (map == 0) {
                chain.damage = ended();
                return chain;
            }
            chain.damage = take(map, taker,
                previous == 0 ? "the directory starts the list of its sectors there"
                              : "the list of its sectors goes on there from sector " + to_decimal(previous));
            if (!chain.damage.empty()) {
                return chain;
            }
            const Bytes sectors = disk.sector(map);
            for (std::size_t i = 0; i < per_map && bytes.size() < size; ++i) {
                const std::size_t n = word(sectors, map_header + 2 * i);
                chain.damage = n == 0
                    ? ended()
                    : take(n, taker, "the list of its sectors in sector " + to_decimal(map) + " names it");
                if (!chain.damage.empty()) {
                    return chain;
                }
                const Bytes data = disk.sector(n);
                const std::size_t used = std::min(data.size(), size - bytes.size());
                bytes.insert(bytes.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(used));
                if (size == length_in_first_entry && bytes.size() >= entry_size) {
                    size = three_bytes(bytes, 3);
                }
            }
            previous = map;
            map = word(sectors, 0);
        }
        bytes.resize(size);
        return chain;
    }

    struct Directory {
        std::size_t map;
        std::size_t folder; // its entry, or top_folder
        std::size_t parent_map; // 0 for the main directory
    };

    // What reading one directory's entries found: its damage, or "", and the folders in it, whose
    // directories are read after it.
    struct DirectoryRead {
        std::string damage;
        std::vector<Directory> folders;
    };

    // Adds the entries of one directory, read from its bytes, and the files' bytes.
    DirectoryRead read_entries(const std::vector<unsigned char>& directory, const Directory& where)
    {
        DirectoryRead read;
        if (directory.size() < entry_size) {
            read.damage
                = "its directory is " + to_decimal(directory.size()) + " bytes long, too short for its first entry";
            return read;
        }
        if (word(directory, 1) != where.parent_map) {
            read.damage = "its directory says that the folder holding it starts at sector "
                + to_decimal(word(directory, 1)) + ", not " + to_decimal(where.parent_map);
            return read;
        }
        for (std::size_t at = entry_size; at + entry_size <= directory.size(); at += entry_size) {
            const Bytes entry = Bytes(directory).subspan(at, entry_size);
            if (entry[0] == 0) {
                break;
            }
            if ((entry[0] & deleted) != 0 || (entry[0] & in_use) == 0) {
                continue;
            }
            if (!std::all_of(entry.begin() + 6, entry.begin() + 17, is_printable)) {
                read.damage
                    = "entry " + to_decimal(at / entry_size) + " of its directory has a name of unprintable characters";
                return read;
            }
            const bool is_folder = (entry[0] & subdirectory) != 0;
            entries.push_back({where.folder, entry_name(entry, name_at), is_folder, modified_of(entry), {}, {}, {}});
            map_of.push_back(word(entry, 1));
            const std::size_t index = entries.size() - 1;
            if (is_folder) {
                read.folders.push_back({word(entry, 1), index, where.map});
            } else {
                Chain file = read_chain(word(entry, 1), three_bytes(entry, 3), index);
                entries[index].bytes = std::move(file.bytes);
                entries[index].damage = std::move(file.damage);
            }
        }
        return read;
    }

    // Every directory, the main one first, each folder's entries after the folder's own; returns
    // the main directory's damage, or "".
    std::string read_directories(std::size_t main_map)
    {
        std::string main_damage;
        std::deque<Directory> waiting{{main_map, top_folder, 0}};
        while (!waiting.empty()) {
            const Directory directory = waiting.front();
            waiting.pop_front();
            const std::size_t taker = directory.folder == top_folder ? the_main_directory : directory.folder;
            Chain chain = read_chain(directory.map, length_in_first_entry, taker);
            DirectoryRead read = read_entries(chain.bytes, directory);
            std::copy(read.folders.begin(), read.folders.end(), std::back_inserter(waiting));
            (directory.folder == top_folder ? main_damage : entries[directory.folder].damage)
                = chain.damage.empty() ? std::move(read.damage) : std::move(chain.damage);
        }
        return main_damage;
    }
};

// Named by the file that the disk boots where it tells, else by the version byte.
std::string file_system_of(
    const Disk& disk, unsigned version, const std::vector<DiskEntry>& entries, const std::vector<std::size_t>& map_of)
{
    const std::size_t boot_file = word(disk.sector(1), boot_file_at);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        if (boot_file != 0 && map_of[i] == boot_file && !entries[i].is_folder && name.starts_with("XBW")
            && name.ends_with(".DOS")) {
            return "BW-DOS";
        }
    }
    if (version == 0x11) {
        return "SpartaDOS 1.1";
    }
    if (version == 0x20) {
        return "SpartaDOS 2.x/3.x";
    }
    // Only SpartaDOS X writes sectors of 512 bytes; BW-DOS writes version $21 too.
    if (version == 0x21 && disk.sector_size == 512) {
        return "SpartaDOS X";
    }
    return "SpartaDOS (version $" + to_hex(version, 2) + ")";
}

} // namespace

bool is_spartados(const Disk& disk)
{
    if (disk.sector_count < 1 || disk.sector(1).empty()) {
        return false;
    }
    // The table tells, not the version, which a DOS 2 disk's boot code may hold by chance.
    const Bytes boot = disk.sector(1);
    const std::size_t main_map = word(boot, main_directory_at);
    return boot[signature_at] == signature && sector_size_of(boot[sector_size_code_at]) == disk.sector_size
        && main_map > boot_sectors && main_map <= disk.sector_count;
}

DiskImage read_spartados(const Disk& disk)
{
    DiskImage image;
    const Bytes boot = disk.sector(1);
    SpartaReader reader{disk, image.entries, std::vector<std::size_t>(disk.sector_count + 1, nobody), {}};
    std::fill_n(reader.holder.begin() + 1, std::min(boot_sectors, disk.sector_count), the_boot_sectors);
    const std::size_t first_bitmap = word(boot, first_bitmap_at);
    for (std::size_t n = first_bitmap; n < first_bitmap + boot[bitmap_count_at] && n <= disk.sector_count; ++n) {
        reader.holder[n] = reader.holder[n] == nobody ? the_bitmap : reader.holder[n];
    }
    const std::string damage = reader.read_directories(word(boot, main_directory_at));
    if (image.entries.empty() && !damage.empty()) {
        image.error = "the SpartaDOS main directory cannot be read: " + damage;
        return image;
    }
    image.damage = damage.empty() ? "" : "the main directory is damaged: " + damage;
    image.file_system = file_system_of(disk, boot[version_at], image.entries, reader.map_of);
    return image;
}

} // namespace harlune
