// The real disks beside the source tree and what SOURCES.md says of their files (corpus_files.hpp).

#include "corpus_files.hpp"

#include "disk/read.hpp"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace harlune::test {
namespace {

const std::filesystem::path corpus = std::filesystem::path(HARLUNE_CORPUS);

// The whole file, or nothing when it cannot be read.
std::optional<ByteVector> read_file(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path, error));
    std::ifstream in(path, std::ios::binary);
    if (error || !in) {
        return std::nullopt;
    }
    ByteVector bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return in ? std::optional<ByteVector>(std::move(bytes)) : std::nullopt;
}

// SOURCES.md has a section "## NN image" for each disk, with a row "| `PATH` | BYTES | KIND |"
// for each file.
std::map<std::string, std::map<std::string, std::string>> sources()
{
    std::map<std::string, std::map<std::string, std::string>> disks;
    const ByteVector text = read_file(corpus / "disks" / "SOURCES.md").value_or(ByteVector{});
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::string disk;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("## ") && line.size() > 5) {
            disk = line.substr(3, 2);
        } else if (!disk.empty() && line.starts_with("| `")) {
            const std::size_t name_end = line.find("` |", 3);
            const std::size_t kind_start = line.find(" | ", name_end + 3);
            const std::size_t kind_end = line.find(" |", kind_start + 3);
            if (name_end != std::string::npos && kind_start != std::string::npos && kind_end != std::string::npos) {
                disks[disk][line.substr(3, name_end - 3)] = line.substr(kind_start + 3, kind_end - kind_start - 3);
            }
        }
    }
    return disks;
}

} // namespace

std::optional<ByteVector> corpus_file(const std::string& path_in_corpus)
{
    return read_file(corpus / path_in_corpus);
}

std::vector<std::string> real_disk_numbers()
{
    std::vector<std::string> numbers;
    for (const auto& [number, files] : sources()) {
        numbers.push_back(number);
    }
    return numbers;
}

RealDiskFiles real_disk_files(const std::string& number)
{
    std::filesystem::path image;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(corpus / "disks", error)) {
        if (entry.path().filename().string().starts_with(number + "-")) {
            image = entry.path();
        }
    }
    if (image.empty()) {
        return {{}, "the real disk " + number + " is not in " + (corpus / "disks").string()};
    }
    const std::optional<ByteVector> bytes = corpus_file("disks/" + image.filename().string());
    const DiskImage disk = read_disk_image(bytes.value_or(ByteVector{}));
    if (!disk.error.empty()) {
        return {{}, "the reader cannot read " + image.filename().string() + " yet: " + disk.error};
    }
    const std::map<std::string, std::string> kinds = sources()[number];
    std::vector<RealFile> files;
    for (std::size_t i = 0; i < disk.entries.size(); ++i) {
        const DiskEntry& entry = disk.entries[i];
        const auto kind = kinds.find(path_of(disk.entries, i));
        if (!entry.is_folder && entry.damage.empty() && kind != kinds.end()) {
            files.push_back({kind->first, kind->second, entry.bytes});
        }
    }
    if (files.empty()) {
        return {{}, "the reader finds none of the files that SOURCES.md lists on " + image.filename().string()};
    }
    return {files, ""};
}

} // namespace harlune::test
