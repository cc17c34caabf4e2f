// The sample SpartaDOS disks of the tests, of the browser tests and of the fuzz target's seeds:
// one of each sector size, with folders, dates and a deleted entry, and what each must read back.

#pragma once

#include "disk_model.hpp"
#include "spartados_writer.hpp"

#include <map>
#include <string>
#include <vector>

namespace harlune::test {

struct SpartaSample {
    std::string name; // for file names: "spartados", "spartados-x", "spartados-512", "bwdos"
    SpartaWriter writer;
    bool short_boot; // the image keeps the boot sectors in 128 bytes each
    std::string file_system;
    std::string density;
    std::vector<DiskEntry> expected;
    std::map<std::string, SpartaFile> files; // by path
};

std::vector<SpartaSample> sparta_samples();

} // namespace harlune::test
