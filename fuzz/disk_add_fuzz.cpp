// Adds files to any image. The writer must either refuse, with why_cannot_add's reason where that
// refuses, and no image; or write an image of the same size that the reader reads back with every
// old entry whole and as it was, and nothing new but the files added, whole, at the top.
//
// The input: a byte whose bits 0-1 give how many files to add (0-3), then each file's size as a
// 16-bit little-endian number, then the image. The files' bytes are made from their sizes, and
// their names are those that dos_names proposes beside the names already at the disk's top.

#include "disk/read.hpp"
#include "writer/disk_writer.hpp"
#include "writer/dos_names.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Entry {
    std::string path;
    bool is_folder;
    std::vector<unsigned char> bytes;

    bool operator<(const Entry& other) const
    {
        return std::tie(path, is_folder, bytes) < std::tie(other.path, other.is_folder, other.bytes);
    }
    bool operator==(const Entry& other) const = default;
};

// The image's entries by path, sorted: the order in which folders' entries come may change.
std::vector<Entry> entries_of(const harlune::DiskImage& read)
{
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        if (!read.entries[i].damage.empty()) {
            std::abort();
        }
        entries.push_back({harlune::path_of(read.entries, i), read.entries[i].is_folder, read.entries[i].bytes});
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::size_t count = data[0] & 3U;
    std::size_t at = 1;
    std::vector<std::vector<unsigned char>> contents;
    for (std::size_t i = 0; i < count && at + 2 <= size; ++i, at += 2) {
        std::vector<unsigned char> bytes(data[at] | std::size_t{data[at + 1]} << 8U);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            bytes[k] = static_cast<unsigned char>(k * 7 + i);
        }
        contents.push_back(std::move(bytes));
    }
    const std::span<const unsigned char> image(data + at, size - at);
    const harlune::DiskImage before = harlune::read_disk_image(image);
    std::vector<std::string> taken;
    for (const harlune::DiskEntry& entry : before.entries) {
        if (entry.folder == harlune::top_folder) {
            taken.push_back(entry.name);
        }
    }
    const std::vector<std::string> names
        = harlune::dos_names(std::vector<std::string>(contents.size(), "NEW.DAT"), taken);
    std::vector<harlune::FileToWrite> files;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        files.push_back({names[i], contents[i]});
    }

    const harlune::AddAnswer answer = harlune::why_cannot_add(image, before);
    const harlune::WrittenImage added = harlune::add_files(image, files);
    if (answer.refusal != harlune::AddRefusal::none) {
        if (added.error != answer.reason || !added.image.empty() || answer.reason.empty()) {
            std::abort();
        }
        return 0;
    }
    if (!added.error.empty()) {
        if (!added.image.empty()) {
            std::abort();
        }
        return 0;
    }
    const harlune::DiskImage after = harlune::read_disk_image(added.image);
    if (added.image.size() != image.size() || !after.error.empty()) {
        std::abort();
    }
    std::vector<Entry> expected = entries_of(before);
    for (const harlune::FileToWrite& file : files) {
        expected.push_back({file.name, false, {file.bytes.begin(), file.bytes.end()}});
    }
    std::sort(expected.begin(), expected.end());
    if (entries_of(after) != expected) {
        std::abort();
    }
    return 0;
}
