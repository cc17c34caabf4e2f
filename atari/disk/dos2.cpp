#include "disk/dos2.hpp"
#include "bytes.hpp"
#include "digits.hpp"
#include "disk/dos2_layout.hpp"
#include "disk/entry_name.hpp"

#include <algorithm>
#include <array>
#include <deque>

namespace harlune {
namespace {

// Who holds a sector that has been read: an index into the entries, or one of these.
constexpr std::size_t nobody = static_cast<std::size_t>(-1);
constexpr std::size_t the_directory = nobody - 1;
constexpr std::size_t a_deleted_file = nobody - 2;

// The first bytes of the boot sector that Atari DOS 2.0S and 2.5 write: no flags, three boot
// sectors, loaded at $0700 and started at $1540.
constexpr std::array<unsigned char, 6> atari_dos_boot = {0x00, 0x03, 0x00, 0x07, 0x40, 0x15};

// The 16 bytes of entry i (0-63) of the directory that starts at `start`, whose sectors are there.
Bytes entry_at(const Disk& disk, std::size_t start, std::size_t i)
{
    return disk.sector(start + i / entries_per_sector).subspan(i % entries_per_sector * entry_size, entry_size);
}

bool is_data_sector(const Disk& disk, std::size_t n)
{
    return n > boot_sectors && n <= disk.sector_count && !disk.sector(n).empty();
}

// A file's sector ends with its file number (the entry's place in its directory, 6 bits), the next
// sector (10 bits, or 16 with MyDOS's long links on large disks, which drop the file number) and
// the count of bytes used, of which bit 7 is not part in 128-byte sectors, as 7 bits hold it.
struct Link {
    std::size_t file_number; // none with long links
    std::size_t next;
    std::size_t used;
};

constexpr std::size_t no_file_number = static_cast<std::size_t>(-1);

Link link_of(const Disk& disk, Bytes sector, bool long_link)
{
    const std::size_t tail = disk.sector_size - 3;
    const std::size_t high = sector[tail];
    const std::size_t used = disk.sector_size == 128 ? sector[tail + 2] & 0x7FU : sector[tail + 2];
    if (long_link) {
        return {no_file_number, high << 8U | sector[tail + 1], used};
    }
    return {high >> 2U, (high & 3U) << 8U | sector[tail + 1], used};
}

// The file number that the sectors of entry i's chain carry, as its first sector tells: i, or 0
// from the DOS 2 clones that write 0 in every sector of every file (but a sector of formatting's
// zeros is no file's).
std::size_t number_of_chain(const Link& first, Bytes sector, std::size_t i)
{
    return first.file_number == 0 && !holds_only_fill(sector) ? 0 : i;
}

// Whether the file in entry i can start where it says, as far as that first sector alone tells.
bool starts_a_chain(const Disk& disk, Bytes entry, std::size_t i)
{
    const std::size_t n = word(entry, 3);
    if (!is_data_sector(disk, n)) {
        return false;
    }
    const Link link = link_of(disk, disk.sector(n), (entry[0] & long_links) != 0);
    return (link.file_number == no_file_number || link.file_number == number_of_chain(link, disk.sector(n), i))
        && link.used <= disk.sector_size - 3 && (link.next == 0 || is_data_sector(disk, link.next));
}

// How many of a directory's sectors its entries take: up to the one that holds its end, the first
// entry whose flags are 0. Those after it may hold a file's data.
std::size_t sectors_listed(const Disk& disk, std::size_t start)
{
    for (std::size_t i = 0; i < directory_entries; ++i) {
        if (entry_at(disk, start, i)[0] == 0) {
            return i / entries_per_sector + 1;
        }
    }
    return directory_sectors;
}

// Sector data does not tell a directory from anything else, but the chains that it starts do: a
// folder's sectors hold a directory when it has no entry, or when one of its files starts a chain
// that names it, or one of its folders lies on the disk.
bool holds_a_directory(const Disk& disk, std::size_t start)
{
    bool any_entry = false;
    for (std::size_t i = 0; i < directory_entries; ++i) {
        const Bytes entry = entry_at(disk, start, i);
        if (entry[0] == 0) {
            break;
        }
        if (!is_live(entry[0])) {
            continue;
        }
        any_entry = true;
        const std::size_t first = word(entry, 3);
        if ((entry[0] & folder_flag) != 0 ? first > boot_sectors && first + directory_sectors - 1 <= disk.sector_count
                                          : starts_a_chain(disk, entry, i)) {
            return true;
        }
    }
    return !any_entry;
}

// A name in a message: messages are plain text, and a name drawn with ATASCII graphics is not.
std::string named(const std::string& name)
{
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c <= '~'; });
    return plain ? name : "another entry";
}

struct Dos2Reader {
    const Disk& disk;
    std::vector<DiskEntry>& entries;
    std::vector<std::size_t> holder; // per sector: who holds it
    bool mydos_only = false; // a folder or a long link, which only MyDOS writes
    bool any_sound_file = false; // a file whose chain checks out, as far as the image goes
    bool any_entry = false; // in the disk's own directory, live
    struct Deleted {
        Bytes entry;
        std::size_t file_number;
    };
    std::vector<Deleted> deleted_files{}; // in the disk's own directory

    // Why sector n cannot be taken, or "" when it can. The holder is named, not its path, so that
    // the messages stay as long as the image is large.
    std::string why_cannot_take(std::size_t n, std::size_t taker) const
    {
        if (holder[n] == taker) {
            return "the chain of sectors loops back to sector " + to_decimal(n);
        }
        if (holder[n] == the_directory) {
            return "sector " + to_decimal(n) + " is also part of the disk's directory";
        }
        if (holder[n] != nobody) {
            return "sector " + to_decimal(n) + " is also part of " + named(entries[holder[n]].name);
        }
        if (disk.sector(n).empty()) {
            return "sector " + to_decimal(n) + " is missing: the image is truncated";
        }
        return "";
    }

    // Follows the file's chain as DOS does, checking each sector's link.
    void read_file(std::size_t index, Bytes entry, std::size_t file_number)
    {
        DiskEntry& file = entries[index];
        const bool long_link = (entry[0] & long_links) != 0;
        mydos_only = mydos_only || long_link;
        const std::size_t tail = disk.sector_size - 3;
        const std::size_t sectors = word(entry, 1);
        // DOS counts a file's sectors when it closes it: its chain, if any, is not to be trusted.
        if ((entry[0] & (in_use | open_for_output)) == (in_use | open_for_output) && sectors == 0) {
            file.role = EntryRole::unfinished_write;
            file.damage = "DOS never finished writing this file: its entry is still marked open and counts no sector";
            return;
        }
        // An entry that holds no sector at all, as the lines of a banner drawn in the directory.
        if (sectors == 0 && word(entry, 3) == 0) {
            file.role = EntryRole::banner;
            return;
        }
        std::size_t walked = 0;
        std::size_t previous = 0;
        std::size_t chain_number = file_number;
        for (std::size_t n = word(entry, 3); n != 0 || walked == 0;) {
            const auto from = [&] {
                return walked == 0 ? ", yet the directory starts the file there"
                                   : ", yet sector " + to_decimal(previous) + " links to it";
            };
            if (n == 0 || n > disk.sector_count) {
                file.damage = "sector " + to_decimal(n) + " is outside the disk's sectors 1–"
                    + to_decimal(disk.sector_count) + from();
                return;
            }
            if (n <= boot_sectors) {
                file.damage = "sector " + to_decimal(n) + " is one of the boot sectors 1–3" + from();
                return;
            }
            file.damage = why_cannot_take(n, index);
            if (!file.damage.empty()) {
                any_sound_file = any_sound_file || (walked > 0 && disk.sector(n).empty());
                return;
            }
            const Bytes sector = disk.sector(n);
            const Link link = link_of(disk, sector, long_link);
            if (walked == 0) {
                chain_number = number_of_chain(link, sector, file_number);
            }
            if (link.file_number != no_file_number && link.file_number != chain_number) {
                file.damage = "sector " + to_decimal(n) + " belongs to file number " + to_decimal(link.file_number)
                    + ", not to this one, number " + to_decimal(file_number);
                return;
            }
            if (link.used > tail) {
                file.damage = "sector " + to_decimal(n) + " says it holds " + to_decimal(link.used)
                    + " bytes, more than its " + to_decimal(tail);
                return;
            }
            file.bytes.insert(
                file.bytes.end(), sector.begin(), sector.begin() + static_cast<std::ptrdiff_t>(link.used));
            holder[n] = index;
            ++walked;
            previous = n;
            n = link.next;
        }
        if (walked != sectors) {
            file.damage
                = "the directory gives " + to_decimal(sectors) + " sectors, but the chain has " + to_decimal(walked);
            return;
        }
        any_sound_file = true;
    }

    // A MyDOS folder's directory: eight sectors from its start, laid out as the disk's own.
    bool take_folder(std::size_t index, std::size_t start)
    {
        DiskEntry& folder = entries[index];
        mydos_only = true;
        const std::string sectors
            = "its directory, sectors " + to_decimal(start) + "–" + to_decimal(start + directory_sectors - 1);
        if (start == 0 || start + directory_sectors - 1 > disk.sector_count) {
            folder.damage = sectors + ", is outside the disk's sectors 1–" + to_decimal(disk.sector_count);
            return false;
        }
        if (start <= boot_sectors) {
            folder.damage = sectors + ", takes in the boot sectors 1–3";
            return false;
        }
        for (std::size_t n = start; n < start + directory_sectors; ++n) {
            folder.damage = why_cannot_take(n, index);
            if (!folder.damage.empty()) {
                return false;
            }
        }
        if (!holds_a_directory(disk, start)) {
            folder.damage = sectors + ", holds no directory";
            return false;
        }
        std::fill_n(holder.begin() + static_cast<std::ptrdiff_t>(start), directory_sectors, index);
        return true;
    }

    // Reads every directory, the disk's first. The disk's own ends at its first entry of flags 0,
    // and only its sectors up to that one are the directory's.
    void read_directories()
    {
        struct Directory {
            std::size_t start;
            std::size_t folder;
        };
        std::fill_n(holder.begin() + root_directory, sectors_listed(disk, root_directory), the_directory);
        std::deque<Directory> waiting{{root_directory, top_folder}};
        while (!waiting.empty()) {
            const Directory directory = waiting.front();
            waiting.pop_front();
            const bool top = directory.folder == top_folder;
            for (std::size_t i = 0; i < directory_entries; ++i) {
                const Bytes entry = entry_at(disk, directory.start, i);
                if (entry[0] == 0) {
                    break;
                }
                if (!is_live(entry[0])) {
                    if (top && (entry[0] & deleted) != 0) {
                        deleted_files.push_back({entry, i});
                    }
                    continue;
                }
                any_entry = any_entry || top;
                const bool is_folder = (entry[0] & folder_flag) != 0;
                entries.push_back({directory.folder, entry_name(entry, name_at), is_folder, {}, {}, {}, {}});
                const std::size_t index = entries.size() - 1;
                if (!is_folder) {
                    read_file(index, entry, i);
                } else if (take_folder(index, word(entry, 3))) {
                    waiting.push_back({word(entry, 3), index});
                }
            }
        }
        take_deleted_chains();
    }

    // A deleted file's sectors keep its data, though DOS calls them free: its chain, as far as it
    // checks out and no other entry holds it.
    void take_deleted_chains()
    {
        for (const Deleted& file : deleted_files) {
            const bool long_link = (file.entry[0] & long_links) != 0;
            std::size_t chain_number = file.file_number;
            std::size_t n = word(file.entry, 3);
            for (std::size_t walked = 0; walked < word(file.entry, 1) && is_data_sector(disk, n) && holder[n] == nobody;
                 ++walked) {
                const Bytes sector = disk.sector(n);
                const Link link = link_of(disk, sector, long_link);
                chain_number = walked == 0 ? number_of_chain(link, sector, file.file_number) : chain_number;
                if (link.file_number != no_file_number && link.file_number != chain_number) {
                    break;
                }
                holder[n] = a_deleted_file;
                n = link.next;
            }
        }
    }
};

// The VTOC's first byte: 2 from DOS 2; MyDOS writes more when its VTOC takes more than one sector,
// never more than its map of the disk's sectors (one bit each, after 10 bytes) needs.
bool is_mydos_code(const Disk& disk, unsigned code)
{
    const std::size_t map_sectors = (10 + disk.sector_count / 8 + 1 + disk.sector_size - 1) / disk.sector_size;
    return code > 2 && code <= 2 + map_sectors;
}

std::string file_system_of(const Disk& disk, Bytes vtoc, bool mydos_only)
{
    const unsigned code = vtoc[0];
    if (mydos_only || is_mydos_code(disk, code)) {
        return "MyDOS";
    }
    if (code == 2 && disk.sector_size == 128 && word(vtoc, 1) == dos25_enhanced_total) {
        return "Atari DOS 2.5";
    }
    const Bytes boot = disk.sector(1);
    if (code == 2 && disk.sector_size == 128
        && std::equal(atari_dos_boot.begin(), atari_dos_boot.end(), boot.begin())) {
        return "Atari DOS 2 (2.0S or 2.5)";
    }
    return "DOS 2-compatible";
}

// Whether the VTOC marks sector n free, where its map can be read (dos2_layout.hpp): the second
// VTOC's on DOS 2.5's enhanced disks, not MyDOS's of codes past 2, whose maps take more sectors.
bool marked_free(const Disk& disk, std::size_t n)
{
    const Bytes vtoc = disk.sector(vtoc_sector);
    const bool second = vtoc[0] == 2 && disk.sector_size == 128 && disk.sector_count == 1040 && n >= second_map_from;
    if (vtoc[0] > 2 || (second && n >= second_vtoc_sector)) {
        return false;
    }
    const Bytes map = second ? disk.sector(second_vtoc_sector) : vtoc;
    const std::size_t at = second ? second_map_at + (n - second_map_from) / 8 : map_at + n / 8;
    return at < map.size() && (map[at] & 0x80U >> (n % 8)) != 0;
}

// The sectors for files that the VTOC marks free but that hold more than formatting left: all that
// no live entry holds, and those that no deleted one held either.
struct FreeInUse {
    std::size_t all = 0;
    std::size_t unlisted = 0;
};

FreeInUse count_free_in_use(const Disk& disk, const std::vector<std::size_t>& holder)
{
    FreeInUse count;
    for (std::size_t n = boot_sectors + 1; n <= disk.sector_count; ++n) {
        const bool for_files = n < vtoc_sector || n >= root_directory + directory_sectors;
        const Bytes sector = disk.sector(n);
        if (for_files && (holder[n] == nobody || holder[n] == a_deleted_file) && !sector.empty() && marked_free(disk, n)
            && !holds_only_fill(sector)) {
            ++count.all;
            count.unlisted += holder[n] == nobody ? 1U : 0U;
        }
    }
    return count;
}

} // namespace

DiskImage read_dos2(const Disk& disk)
{
    DiskImage image;
    if (disk.sector_count < root_directory + directory_sectors - 1) {
        image.error = "not a DOS 2 or MyDOS disk: it has " + to_decimal(disk.sector_count)
            + " sectors, too few for a directory in sectors 361–368";
        return image;
    }
    for (std::size_t n = vtoc_sector; n < root_directory + directory_sectors; ++n) {
        if (disk.sector(n).empty()) {
            image.error = "the image is truncated: it ends before the directory, in sectors 360–368";
            return image;
        }
    }
    // The directory and the files' chains tell a DOS disk; the VTOC only where the directory is
    // empty, and for the name.
    const Bytes vtoc = disk.sector(vtoc_sector);
    Dos2Reader reader{disk, image.entries, std::vector<std::size_t>(disk.sector_count + 1, nobody)};
    reader.read_directories();
    const bool formatted = vtoc[0] == 2 || is_mydos_code(disk, vtoc[0]);
    if (reader.any_entry ? !reader.any_sound_file : !formatted) {
        image.entries.clear();
        image.error = "a boot disk: it starts a program by itself and holds no DOS directory";
        return image;
    }
    const FreeInUse free_in_use = count_free_in_use(disk, reader.holder);
    // No file, beside sectors of data that no file, not even a deleted one, held: a boot program's.
    if (!reader.any_entry && free_in_use.unlisted > 0) {
        image.error = "a boot disk: it starts a program by itself, which keeps its data in "
            + to_decimal(free_in_use.unlisted) + (free_in_use.unlisted == 1 ? " sector" : " sectors")
            + " that the directory does not list";
        return image;
    }
    image.free_sectors_in_use = free_in_use.all;
    image.file_system = file_system_of(disk, vtoc, reader.mydos_only);
    return image;
}

} // namespace harlune
