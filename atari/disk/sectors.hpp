// The sectors of a disk image: where each is in an .ATR or .XFD image, whatever file system the
// disk holds.

#pragma once

#include "disk_model.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace harlune {

// The first two bytes of an .ATR image; an .XFD image has no header.
inline constexpr std::array<unsigned char, 2> atr_signature = {0x96, 0x02};

inline constexpr std::size_t atr_header = 16;
inline constexpr std::size_t boot_sectors = 3;
inline constexpr std::size_t boot_sector_size = 128;

// A disk's sectors over the bytes that hold them: const bytes for the readers (Disk), writable
// ones for the writer (WritableDisk).
template <typename Byte>
struct BasicDisk {
    std::span<Byte> data; // the sectors, after any header; shorter than the sectors need when truncated
    std::size_t sector_size = 0;
    std::size_t sector_count = 0;
    std::size_t boot_slot = 0; // room that each of the three boot sectors takes in the image

    // An empty span when the image ends before the sector. Takes 1 <= n <= sector_count.
    std::span<Byte> sector(std::size_t n) const;
};

using Disk = BasicDisk<const unsigned char>;
using WritableDisk = BasicDisk<unsigned char>;

// The sectors that `size` bytes of data hold, of sector_size bytes each but the three boot
// sectors: in double density these are 128 bytes each, or padded to the sector's size by some
// writers; the size tells which.
template <typename Byte>
BasicDisk<Byte> disk_of_size(std::span<Byte> data, std::size_t sector_size, std::size_t size);

template <typename Byte>
struct FoundSectors {
    BasicDisk<Byte> disk;
    Container container = Container::none; // as far as the image tells
    ImageError refusal = ImageError::none; // why the image holds no sectors; none when they were found
    std::string error; // the refusal in words; "" when they were found
};

// Where the sectors are in an .ATR or .XFD image, or why it holds none.
template <typename Byte>
FoundSectors<Byte> find_sectors(std::span<Byte> image);

// Single, enhanced or double density, or another.
Density density_of(const Disk& disk);

} // namespace harlune
