// Writes the sample disks into FOLDER for the browser tests: NAME.atr and NAME.xfd for each (no XFD
// for the large MyDOS disk, which has no XFD size), and beside them NAME/PATH, each file's bytes as
// the page must give them back.
//
//     build/release/tests/make-disk-images FOLDER

#include "disk_samples.hpp"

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
        std::fprintf(stderr, "make-disk-images: cannot write %s\n", path.string().c_str());
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-disk-images FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    bool written = true;
    for (const harlune::test::SampleDisk& disk : harlune::test::sample_disks()) {
        written = write(folder / (disk.name + ".atr"), disk.writer.atr()) && written;
        if (disk.writer.format.sector_count <= 1040) {
            written = write(folder / (disk.name + ".xfd"), disk.writer.xfd()) && written;
        }
        for (const harlune::DiskEntry& entry : disk.expected) {
            if (!entry.is_folder) {
                written = write(folder / disk.name / entry.folder / entry.name, entry.bytes) && written;
            }
        }
    }
    return written ? 0 : 1;
}
