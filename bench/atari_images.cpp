// Writes a folder of Atari disk images for the command line's benchmark (bench/atari):
//
//     atari-images FOLDER COUNT [large]
//
// COUNT images of each kind that the library reads: DOS 2.0S, DOS 2.5 and MyDOS disks made by the
// library's writer, SpartaDOS and BW-DOS disks by the tests' writer, and DCM archives of DOS 2.0S
// disks by the tests' packer (bench/atari zips them too). Each disk holds a listing, a SAVEd
// program, a binary load file and data, sized by the image's number so that no two are alike; a
// large one is filled with files of 4 KiB.

#include "basic_samples.hpp"
#include "dcm_packer.hpp"
#include "spartados_samples.hpp"
#include "writer/disk_writer.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

bool write(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A listing of `lines` numbered lines, in ATASCII.
Bytes listing(std::size_t lines, std::size_t seed)
{
    Bytes text;
    for (std::size_t line = 1; line <= lines; ++line) {
        const std::string row = std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line + seed) + "\"";
        text.insert(text.end(), row.begin(), row.end());
        text.push_back(155);
    }
    return text;
}

// The files of image number n: small, or as many as fit of 4 KiB each.
std::vector<Bytes> contents(std::size_t n, bool large)
{
    std::vector<Bytes> files{listing(20 + n % 40, n), harlune::test::basic_samples()[n % 2].saved,
        {0xFF, 0xFF, 0x00, 0x20, 0x03, 0x20, 0xA9, 0x00, 0x60, 0x00},
        Bytes(100 + n % 500, static_cast<unsigned char>(n))};
    for (std::size_t more = 0; large && more < 18; ++more) {
        Bytes text = listing(150, n + more);
        text.resize(4096, 155);
        files.push_back(text);
    }
    return files;
}

Bytes made(std::size_t n, harlune::DiskLayout layout, harlune::DiskContainer container, bool large)
{
    const std::vector<Bytes> files = contents(n, large);
    std::vector<harlune::FileToWrite> named;
    for (std::size_t i = 0; i < files.size(); ++i) {
        named.push_back({"FILE" + std::to_string(i) + (i == 1 ? ".BAS" : ".DAT"), files[i]});
    }
    harlune::WrittenImage image = harlune::make_disk(named, layout, container);
    if (!image.error.empty()) {
        std::fprintf(stderr, "atari-images: %s\n", image.error.c_str());
        std::exit(1);
    }
    return image.image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: atari-images FOLDER COUNT [large]\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const auto count = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
    const bool large = argc == 4 && std::string(argv[3]) == "large";
    std::filesystem::create_directories(folder);
    const std::vector<harlune::test::SpartaSample> sparta = harlune::test::sparta_samples();
    bool written = true;
    for (std::size_t n = 0; n < count; ++n) {
        const std::string number = std::to_string(n);
        using harlune::DiskContainer;
        using harlune::DiskLayout;
        written = write(folder / ("dos20s-" + number + ".atr"), made(n, DiskLayout::dos20s, DiskContainer::atr, large))
            && written;
        written = write(folder / ("dos25-" + number + ".atr"), made(n, DiskLayout::dos25, DiskContainer::atr, large))
            && written;
        written = write(folder / ("mydos-" + number + ".atr"), made(n, DiskLayout::mydos, DiskContainer::atr, large))
            && written;
        const harlune::test::SpartaSample& disk = sparta[n % sparta.size()];
        written = write(folder / ("sparta-" + number + ".atr"), disk.writer.atr(disk.short_boot)) && written;
        const Bytes sectors = made(n, DiskLayout::dos20s, DiskContainer::xfd, large);
        written
            = write(folder / ("dcm-" + number + ".dcm"), harlune::test::pack_dcm(sectors, 128, 0, 1 + n % 3).archive)
            && written;
    }
    return written ? 0 : 1;
}
