// Writes the tests' sample disks and SAVEd programs for the browser tests and the fuzzers' seeds:
//
//     write-samples FOLDER
//
// FOLDER/disks/NAME.atr and NAME.xfd for each sample disk (no XFD for the large MyDOS disk, which
// has no XFD size), and beside them NAME/PATH, each file's bytes as the page must give them back;
// NAME.atr and NAME/PATH alike for each sample SpartaDOS disk (spartados, spartados-x,
// spartados-512, bwdos); dos20s.dcm, the DOS 2.0S disk packed by DiskComm's rules in 3 passes,
// whose files are those of dos20s/; deep.atr, SpartaDOS folders 32,000 deep, each the only entry
// of the one before, and DEEP.LST at the bottom;
// FOLDER/programs/NAME.BAS for each sample program, and NAME.LST, the listing that LIST writes.

#include "basic_program.hpp"
#include "basic_samples.hpp"
#include "dcm_packer.hpp"
#include "disk_samples.hpp"
#include "spartados_samples.hpp"
#include "spartados_writer.hpp"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

bool write(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "write-samples: cannot write %s\n", path.string().c_str());
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-samples FOLDER\n");
        return 2;
    }
    const std::filesystem::path disks = std::filesystem::path(argv[1]) / "disks";
    const std::filesystem::path programs = std::filesystem::path(argv[1]) / "programs";
    bool written = true;
    for (const harlune::test::SampleDisk& disk : harlune::test::sample_disks()) {
        written = write(disks / (disk.name + ".atr"), disk.writer.atr()) && written;
        if (disk.writer.format.sector_count <= 1040) {
            written = write(disks / (disk.name + ".xfd"), disk.writer.xfd()) && written;
        }
        for (std::size_t i = 0; i < disk.expected.size(); ++i) {
            if (!disk.expected[i].is_folder) {
                written
                    = write(disks / disk.name / harlune::path_of(disk.expected, i), disk.expected[i].bytes) && written;
            }
        }
    }
    for (const harlune::test::SpartaSample& disk : harlune::test::sparta_samples()) {
        written = write(disks / (disk.name + ".atr"), disk.writer.atr(disk.short_boot)) && written;
        for (std::size_t i = 0; i < disk.expected.size(); ++i) {
            if (!disk.expected[i].is_folder) {
                written
                    = write(disks / disk.name / harlune::path_of(disk.expected, i), disk.expected[i].bytes) && written;
            }
        }
    }
    // Each folder takes a sector map and a sector of entries.
    constexpr std::size_t depth = 32000;
    harlune::test::SpartaWriter deep(128, 2 * depth + 100, 0x20);
    const harlune::test::Stamp stamp = {1, 1, 94, 12, 0, 0};
    std::size_t folder = deep.main_directory;
    for (std::size_t level = 0; level < depth; ++level) {
        folder = deep.add_folder(folder, "D", stamp, 1);
    }
    const std::vector<unsigned char> bottom = harlune::test::listing({"10 REM AT THE BOTTOM"});
    deep.add_file(folder, "DEEP.LST", bottom, stamp);
    written = write(disks / "deep.atr", deep.atr()) && written;
    const std::vector<harlune::test::SampleDisk> dos2_disks = harlune::test::sample_disks();
    const harlune::test::PackedDcm dcm = harlune::test::pack_dcm(dos2_disks.front().writer.xfd(), 128, 0, 3);
    written = write(disks / "dos20s.dcm", dcm.archive) && written;
    for (const harlune::test::BasicSample& sample : harlune::test::basic_samples()) {
        written = write(programs / (sample.name + ".BAS"), sample.saved) && written;
        written = write(programs / (sample.name + ".LST"), harlune::test::listing(sample.listed)) && written;
    }
    return written ? 0 : 1;
}
