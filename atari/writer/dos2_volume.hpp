// A DOS 2.0S, DOS 2.5 or MyDOS disk as the writer sees it: the layouts that it writes and takes,
// the VTOCs' maps and counts, and which directory entries and sectors a new file may take.

#pragma once

#include "bytes.hpp"
#include "disk/dos2_layout.hpp"
#include "disk/sectors.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace harlune::dos2_volume {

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
inline constexpr std::array<Layout, 5> layouts{{
    {128, 720, 719, 707, false, "a DOS 2.0S disk"},
    {128, 1040, 1023, dos25_enhanced_total, true, "a DOS 2.5 disk"},
    {256, 720, 720, 708, false, "a MyDOS disk"},
    {128, 720, 720, 708, false, "a MyDOS disk"},
    {256, 720, 719, 707, false, "a DOS 2 disk"},
}};

inline constexpr unsigned vtoc_code = 2;
inline constexpr std::size_t second_free_at = 122;
// The second VTOC's bytes 0-83 repeat the first's map of sectors 48-719.
inline constexpr std::size_t mirrored_from = 48;

inline void put_word(std::span<unsigned char> bytes, std::size_t at, std::size_t value)
{
    bytes[at] = static_cast<unsigned char>(value & 0xFFU);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8U & 0xFFU);
}

constexpr bool is_for_files(const Layout& layout, std::size_t n)
{
    return n > boot_sectors && n <= layout.last && (n < vtoc_sector || n >= root_directory + directory_sectors)
        && !(layout.second_vtoc && n == second_map_from);
}

// The first layout of the disk's sectors' size and count, or nullptr; with its VTOC's code and
// total too where `by_vtoc`.
template <typename Byte>
const Layout* layout_of(const BasicDisk<Byte>& disk, bool by_vtoc)
{
    const auto* const found = std::find_if(layouts.begin(), layouts.end(), [&](const Layout& layout) {
        return layout.sector_size == disk.sector_size && layout.sector_count == disk.sector_count
            && (!by_vtoc
                || (disk.sector(vtoc_sector)[0] == vtoc_code && word(disk.sector(vtoc_sector), 1) == layout.total));
    });
    return found == layouts.end() ? nullptr : found;
}

// An image's sectors, to read or, over writable bytes, to write, and its VTOCs.
template <typename Byte>
struct Volume {
    BasicDisk<Byte> disk;
    const Layout& layout;

    std::span<Byte> sector(std::size_t n) const { return disk.sector(n); }

    std::span<Byte> entry(std::size_t start, std::size_t i) const
    {
        return sector(start + i / entries_per_sector).subspan(i % entries_per_sector * entry_size, entry_size);
    }

    Byte& map_byte(std::size_t n) const
    {
        return layout.second_vtoc && n >= second_map_from
            ? sector(second_vtoc_sector)[second_map_at + (n - second_map_from) / 8]
            : sector(vtoc_sector)[map_at + n / 8];
    }

    static unsigned mask(std::size_t n) { return 0x80U >> (n % 8); }

    bool is_free(std::size_t n) const { return (map_byte(n) & mask(n)) != 0; }

    void mark(std::size_t n, bool free) const
    {
        Byte& byte = map_byte(n);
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

    // The free counts as the maps mark, and DOS 2.5's copy of the map of 48-719 as the first's.
    void write_counts() const
    {
        put_word(sector(vtoc_sector), 3, free_between(0, first_map_last()));
        if (layout.second_vtoc) {
            const std::span<Byte> first = sector(vtoc_sector);
            const std::span<Byte> second = sector(second_vtoc_sector);
            std::copy(first.begin() + map_at + mirrored_from / 8, first.begin() + map_at + second_map_from / 8,
                second.begin());
            put_word(second, second_free_at, free_between(second_map_from, layout.last));
        }
    }

    // The sectors for files that the VTOC calls free, lowest first.
    std::vector<std::size_t> free_sectors() const
    {
        std::vector<std::size_t> free;
        for (std::size_t n = 1; n <= layout.last; ++n) {
            if (is_for_files(layout, n) && is_free(n)) {
                free.push_back(n);
            }
        }
        return free;
    }

    // Those of them that a new file may take, lowest first, as DOS takes them: those that hold
    // only FORMAT's fill.
    std::vector<std::size_t> empty_sectors() const
    {
        std::vector<std::size_t> empty = free_sectors();
        std::erase_if(empty, [&](std::size_t n) { return !holds_only_fill(sector(n)); });
        return empty;
    }

    // The top directory's entries that a new file may take, first first, of the `room` from its
    // start that lie in sectors that no file holds: the deleted ones, and the never-used ones. DOS
    // reads a directory up to its first never-used entry, so where one comes before an entry in
    // use, only the deleted entries before it are taken: taking it would bring back what follows.
    // The entry after the last one taken must end the directory, inside the room.
    std::vector<std::size_t> free_entries(std::size_t room) const
    {
        std::vector<std::size_t> slots;
        std::size_t i = 0;
        for (; i < room && entry(root_directory, i)[0] != 0; ++i) {
            if ((entry(root_directory, i)[0] & deleted) != 0) {
                slots.push_back(i);
            }
        }
        std::vector<std::size_t> unused;
        for (; i < room; ++i) {
            if (entry(root_directory, i)[0] != 0) {
                return slots;
            }
            unused.push_back(i);
        }
        if (room < directory_entries && !unused.empty()) {
            unused.pop_back();
        }
        slots.insert(slots.end(), unused.begin(), unused.end());
        return slots;
    }
};

// Every sector that the boot, the VTOCs, the directories and the files hold, by the chains;
// whether any file holds one; and how many of the top directory's entries, from its start, lie in
// sectors that no file holds, as a file may hold those after the sector where the directory ends.
struct Held {
    std::vector<bool> sectors;
    bool any_file = false;
    std::size_t directory_room = directory_entries;
};

template <typename Byte>
Held held_sectors(const Volume<Byte>& volume)
{
    const std::size_t count = volume.disk.sector_count;
    const std::size_t tail = volume.layout.sector_size - 3;
    Held held{std::vector<bool>(count + 1)};
    std::vector<bool>& sectors = held.sectors;
    std::fill_n(sectors.begin() + 1, boot_sectors, true);
    sectors[vtoc_sector] = true;
    if (volume.layout.second_vtoc) {
        sectors[second_vtoc_sector] = true;
    }
    std::vector<std::size_t> directories{root_directory};
    for (std::size_t next = 0; next < directories.size(); ++next) {
        const std::size_t start = directories[next];
        for (std::size_t i = 0; i < directory_entries; ++i) {
            const Bytes entry = volume.entry(start, i);
            if (entry[0] == 0) {
                break;
            }
            if (!is_live(entry[0])) {
                continue;
            }
            const std::size_t first = word(entry, 3);
            if ((entry[0] & folder_flag) != 0) {
                if (first > 0 && first + directory_sectors - 1 <= count && !sectors[first]) {
                    std::fill_n(sectors.begin() + static_cast<std::ptrdiff_t>(first), directory_sectors, true);
                    directories.push_back(first);
                }
                continue;
            }
            const bool long_link = (entry[0] & long_links) != 0;
            std::size_t n = first;
            for (std::size_t k = 0; k < word(entry, 1) && n != 0 && n <= count && !sectors[n]; ++k) {
                sectors[n] = true;
                held.any_file = true;
                const Bytes sector = volume.sector(n);
                const std::size_t high = long_link ? std::size_t{sector[tail]} : sector[tail] & 3U;
                n = high << 8U | sector[tail + 1];
            }
        }
    }
    for (std::size_t n = root_directory + directory_sectors; n-- > root_directory;) {
        if (sectors[n]) {
            held.directory_room = (n - root_directory) * entries_per_sector;
        }
    }
    std::fill_n(sectors.begin() + root_directory, directory_sectors, true);
    return held;
}

} // namespace harlune::dos2_volume
