// The sectors of a disk image: where each is in an .ATR or .XFD image, whatever file system the
// disk holds.

#pragma once

#include "bytes.hpp"

#include <array>
#include <cstddef>
#include <string>

namespace harlune {

// The first two bytes of an .ATR image; an .XFD image has no header.
inline constexpr std::array<unsigned char, 2> atr_signature = {0x96, 0x02};

inline constexpr std::size_t atr_header = 16;
inline constexpr std::size_t boot_sectors = 3;
inline constexpr std::size_t boot_sector_size = 128;

struct Disk {
    Bytes data; // the sectors, after any header; shorter than the sectors need when truncated
    std::size_t sector_size = 0;
    std::size_t sector_count = 0;
    std::size_t boot_slot = 0; // room that each of the three boot sectors takes in the image

    // An empty span when the image ends before the sector. Takes 1 <= n <= sector_count.
    Bytes sector(std::size_t n) const;
};

// The sectors that `size` bytes of data hold, of sector_size bytes each but the three boot
// sectors: in double density these are 128 bytes each, or padded to the sector's size by some
// writers; the size tells which.
Disk disk_of_size(Bytes data, std::size_t sector_size, std::size_t size);

// Where the sectors are in the image, or why it holds none: "" when they were found. container is
// set to "ATR" or "XFD".
std::string find_sectors(Bytes image, Disk& disk, std::string& container);

// "single density", "enhanced density", "double density", or the count and size of the sectors.
std::string density_of(const Disk& disk);

} // namespace harlune
