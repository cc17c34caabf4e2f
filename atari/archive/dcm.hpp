// DiskComm (.DCM) archives: the sectors of a disk, compressed one by one, in one pass or more.
// Unpacked into the sectors of a disk image, which are then read as any image's.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace harlune {

// Single and double density archives may number sectors up to 9999; an enhanced density one holds
// 1040 sectors of 128 bytes.
inline constexpr std::size_t dcm_most_sectors = 9999;
inline constexpr std::size_t dcm_largest_image = dcm_most_sectors * 256;

// Whether bytes start as a DCM archive's first pass: $FA (the whole archive) or $F9 (the first of
// several files), pass 1, a density that DCM has, and a first sector.
bool looks_like_dcm(std::span<const unsigned char> bytes);

struct UnpackedDcm {
    // Each in a slot of sector_size bytes, sector 1 first; a sector not stored is zeros. Where the
    // archive is damaged, they end with the last sector decoded: what comes after is not known.
    std::vector<unsigned char> sectors;
    std::size_t sector_size = 0;
    std::size_t sector_count = 0; // the disk's: its density's, or more where records go further
    std::size_t sectors_decoded = 0; // how many sector records were decoded
    // Where the archive stops making sense and why, what was unpacked and what is lost, in plain
    // words; empty when it is whole.
    std::string damage;
};

// Decodes the archive's passes up to its last one, or up to the damage. Takes an archive for which
// looks_like_dcm holds.
UnpackedDcm unpack_dcm(std::span<const unsigned char> archive);

} // namespace harlune
