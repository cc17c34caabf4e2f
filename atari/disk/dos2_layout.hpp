// Where DOS 2.0S, DOS 2.5 and MyDOS keep a disk's VTOC and directory, and what a directory entry's
// flags say: the reader and the writer both go by these.

#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace harlune {

inline constexpr std::size_t vtoc_sector = 360;
inline constexpr std::size_t root_directory = 361;
inline constexpr std::size_t directory_sectors = 8;
inline constexpr std::size_t entries_per_sector = 8;
inline constexpr std::size_t entry_size = 16;
inline constexpr std::size_t directory_entries = directory_sectors * entries_per_sector;
// An entry: its flags, its count of sectors and its first sector, then its name (entry_name.hpp).
inline constexpr std::size_t name_at = 5;

// The VTOC's count of sectors for files on a disk that DOS 2.5 formats in enhanced density.
inline constexpr std::size_t dos25_enhanced_total = 1010;

// The VTOC's map of free sectors: from its byte 10, a bit a sector from sector 0, the highest bit
// first, 1 when free. DOS 2.5's second VTOC, in sector 1024, maps sectors 720-1023 from its byte 84.
inline constexpr std::size_t map_at = 10;
inline constexpr std::size_t second_vtoc_sector = 1024;
inline constexpr std::size_t second_map_from = 720;
inline constexpr std::size_t second_map_at = 84;

// An entry's flags. DOS 2.0S: bit 7 deleted, bit 6 in use, bit 5 locked, bit 1 made by DOS 2, bit 0
// open for output; MyDOS adds bit 4, a folder, and bit 2, long links. DOS 2.5 writes bits 0 and 1
// without bit 6 for a file that reaches past sector 719, so that DOS 2.0S, which cannot reach
// those sectors, passes it by.
inline constexpr unsigned deleted = 0x80;
inline constexpr unsigned in_use = 0x40;
inline constexpr unsigned folder_flag = 0x10;
inline constexpr unsigned long_links = 0x04;
inline constexpr unsigned past_sector_719 = 0x03;
inline constexpr unsigned open_for_output = 0x01;

// Whether an entry's flags name a file or folder that is there: neither deleted nor never used.
constexpr bool is_live(unsigned flags)
{
    return (flags & deleted) == 0
        && ((flags & (in_use | folder_flag)) != 0 || (flags & past_sector_719) == past_sector_719);
}

// Whether a sector holds only what formatting leaves: the drive formats every sector to zeros, and
// DOS 2.0S, DOS 2.5 and MyDOS then write the boot sectors, the VTOC and the directory alone.
inline bool holds_only_fill(std::span<const unsigned char> sector)
{
    return std::all_of(sector.begin(), sector.end(), [](unsigned char byte) { return byte == 0; });
}

} // namespace harlune
