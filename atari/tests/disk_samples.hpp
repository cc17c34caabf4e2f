// The sample disks of the tests, of the browser tests (tests/make-disk-images) and of the fuzz
// target's seeds: each kind of disk that the reader reads, with what it must read back.

#pragma once

#include "disk_image_writer.hpp"
#include "disk_model.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace harlune::test {

struct SampleDisk {
    std::string name; // for file names: "dos20s", "dos25", "mydos", "mydos-large", "basic", "damaged"
    DiskWriter writer;
    std::string file_system;
    std::string density;
    std::vector<DiskEntry> expected; // as each entry must read back: whole, but on "damaged"
    std::map<std::string, std::vector<std::size_t>> chains; // each file's sectors, by its path
};

std::vector<SampleDisk> sample_disks();

// Disks at the edges of what the reader reads, for its tests alone: "mydos-single", "mydos-1mib",
// "368-sectors".
std::vector<SampleDisk> edge_disks();

} // namespace harlune::test
