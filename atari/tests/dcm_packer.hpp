// Packs disk images into DiskComm (.DCM) archives for the tests: each stored sector as the
// shortest of the records that can give it from the one before, sectors of zeros left out, in as
// many passes as asked.

#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <vector>

namespace harlune::test {

struct PackedDcm {
    std::vector<unsigned char> archive;
    std::map<unsigned, std::size_t> records; // how many of each type, $41-$47
    std::map<std::size_t, std::size_t> record_at; // where each stored sector's record starts
};

// sectors: sector 1 first, each in a slot of sector_size bytes. density: 0 single, 1 double,
// 2 enhanced.
PackedDcm pack_dcm(
    std::span<const unsigned char> sectors, std::size_t sector_size, unsigned density, std::size_t passes);

} // namespace harlune::test
