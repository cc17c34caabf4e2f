// Makes a disk from any files under any names, then adds more files to it. The writer must either
// refuse, with a reason and no image, or write an image that the reader reads back whole: exactly
// the files given, byte for byte. Files of a few sectors under proposed names must always go on.
//
// The input: a byte that chooses the layout (bits 0-1), the container (bit 2) and whether the
// names are taken as given or as dos_names proposes them (bit 3); a byte that says how many of the
// files go onto the new disk, the rest being added; then each file: a byte of name length (0-15),
// the name, and a 16-bit little-endian size, its bytes taken from the rest of the input, round.

#include "disk/read.hpp"
#include "writer/disk_writer.hpp"
#include "writer/dos_names.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

struct File {
    std::string name;
    std::vector<unsigned char> bytes;
};

std::vector<harlune::FileToWrite> to_write(std::span<const File> files)
{
    std::vector<harlune::FileToWrite> written;
    for (const File& file : files) {
        written.push_back({file.name, file.bytes});
    }
    return written;
}

// The image, read, holds exactly these files at its top, each whole.
void check_whole(const std::vector<unsigned char>& image, std::span<const File> files)
{
    const harlune::DiskImage read = harlune::read_disk_image(image);
    if (!read.error.empty() || read.entries.size() != files.size()) {
        std::abort();
    }
    for (const File& file : files) {
        const auto found = std::find_if(read.entries.begin(), read.entries.end(),
            [&](const harlune::DiskEntry& entry) { return entry.name == file.name; });
        if (found == read.entries.end() || !found->damage.empty() || found->bytes != file.bytes
            || found->folder != harlune::top_folder) {
            std::abort();
        }
    }
}

void check(const harlune::WrittenImage& written, std::span<const File> files, bool must_fit)
{
    if (written.error.empty()) {
        check_whole(written.image, files);
    } else if (!written.image.empty() || must_fit) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const auto layout = static_cast<harlune::DiskLayout>(std::min(data[0] & 3U, 2U));
    const auto container = (data[0] & 4U) != 0 ? harlune::DiskContainer::xfd : harlune::DiskContainer::atr;
    const bool proposed = (data[0] & 8U) != 0;
    std::vector<File> files;
    std::vector<std::string> wanted;
    std::size_t at = 2;
    while (at + 3 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] & 15U, size - at - 3);
        wanted.emplace_back(data + at + 1, data + at + 1 + length);
        at += 1 + length;
        const std::size_t bytes = data[at] | std::size_t{data[at + 1]} << 8U;
        at += 2;
        File file{{}, std::vector<unsigned char>(bytes)};
        for (std::size_t i = 0; i < bytes && at < size; ++i) {
            file.bytes[i] = data[at + i % (size - at)];
        }
        files.push_back(std::move(file));
    }
    const std::vector<std::string> names = harlune::dos_names(wanted, {});
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].name = proposed ? names[i] : wanted[i];
    }
    const std::size_t made_count = std::min<std::size_t>(data[1], files.size());
    const std::span<const File> made_files(files.data(), made_count);
    // Up to 64 files of 2000 bytes or less each fit any disk, 64 x 16 sectors.
    const bool small
        = std::all_of(files.begin(), files.end(), [](const File& file) { return file.bytes.size() <= 2000; });
    const harlune::WrittenImage made = harlune::make_disk(to_write(made_files), layout, container);
    check(made, made_files, proposed && small && made_count <= 64);
    if (made.error.empty()) {
        const harlune::WrittenImage added
            = harlune::add_files(made.image, to_write(std::span(files).subspan(made_count)));
        check(added, files, proposed && small && files.size() <= 64);
    }
    return 0;
}
