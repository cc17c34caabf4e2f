#pragma once

// The real disks in ../shared/corpus (beside the source tree, never in it: their licences are not
// ours), read with the library's own reader, and the kind that SOURCES.md gives each file.

#include "test_bytes.hpp"

#include <optional>
#include <string>
#include <vector>

namespace harlune::test {

using ByteVector = std::vector<unsigned char>;

// The whole file, or nothing when it is absent.
std::optional<ByteVector> corpus_file(const std::string& path_in_corpus);

struct RealFile {
    std::string path; // on the disk, as path_of gives it
    std::string kind; // as SOURCES.md gives it: "text", "binary", "saved", "other" or "ascii"
    ByteVector bytes;
};

// The whole files of the disk whose name starts with number ("05"), as the reader gives them, and
// their kinds; or why there are none: the corpus is absent, or the reader cannot read that disk yet.
struct RealDiskFiles {
    std::vector<RealFile> files;
    std::string why_not;
};
RealDiskFiles real_disk_files(const std::string& number);

// The numbers of the real disks that SOURCES.md describes, or none when it is absent.
std::vector<std::string> real_disk_numbers();

} // namespace harlune::test
