// The C ABI that the page calls. The page asks for a block of the module's memory with
// harlune_alloc, writes its bytes there, calls a function on the block, reads the result back out
// of memory and gives the block back with harlune_free. A function whose result is more than the
// block changed in place returns a pointer to it in memory, for the page to read.
//
// The disk-image reader and the BASIC lister return a block laid out alike, or 0 when the module
// has no memory for it: a 32-bit little-endian size of the text, another of the data, the text
// (UTF-8), then the data. The text is lines, each ended by '\n', of fields separated by '\t'; no
// name or message holds either, since DOS names are printable ASCII and messages are the readers'.
//   harlune_read_disk_image: a line of error, file system, density; then a line for each entry:
//     folder, name, "folder" or "file", sectors, size, damage. The data: each entry's bytes in turn.
//   harlune_list_basic: a line of the dialect; then a line for each problem: its BASIC line (-1
//     for none), its text. The data: the listing.
#include "basic_listing.hpp"
#include "convert.hpp"
#include "decimal.hpp"
#include "disk_image.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

void add_line(std::string& text, std::initializer_list<std::string_view> fields)
{
    for (const std::string_view field : fields) {
        text += field;
        text += '\t';
    }
    text.back() = '\n';
}

// The text, then the data: parts, one after the other.
unsigned char* result_block(const std::string& text, std::span<const std::span<const unsigned char>> parts) noexcept
{
    std::size_t data_size = 0;
    for (const std::span<const unsigned char> part : parts) {
        data_size += part.size();
    }
    auto* block = static_cast<unsigned char*>(std::malloc(8 + text.size() + data_size));
    if (block == nullptr) {
        return nullptr;
    }
    unsigned char* at = block;
    for (const std::size_t size : {text.size(), data_size}) {
        for (unsigned shift = 0; shift < 32; shift += 8) {
            *at++ = static_cast<unsigned char>(size >> shift);
        }
    }
    at = std::copy(text.begin(), text.end(), at);
    for (const std::span<const unsigned char> part : parts) {
        at = std::copy(part.begin(), part.end(), at);
    }
    return block;
}

} // namespace

// The C++ library's own allocation throws on failure, and so brings in its messages to standard
// error; here a failure stops the module, which the page reports as an error.
void* operator new(std::size_t size)
{
    void* block = std::malloc(size);
    if (block == nullptr) {
        __builtin_trap();
    }
    return block;
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

extern "C" {

[[clang::export_name("harlune_alloc")]] unsigned char* harlune_alloc(std::size_t size) noexcept
{
    return static_cast<unsigned char*>(std::malloc(size));
}

[[clang::export_name("harlune_free")]] void harlune_free(unsigned char* block) noexcept
{
    std::free(block);
}

// Converts size bytes at text in place, as the command line program converts its input.
[[clang::export_name("harlune_convert")]] void harlune_convert(unsigned char* text, std::size_t size) noexcept
{
    harlune::to_ascii({text, size});
}

// The name of the path that harlune_convert takes, ended by a 0 byte.
[[clang::export_name("harlune_path")]] const char* harlune_path() noexcept
{
    return harlune::conversion_paths().front().name;
}

[[clang::export_name("harlune_read_disk_image")]] unsigned char* harlune_read_disk_image(
    const unsigned char* image, std::size_t size) noexcept
{
    const harlune::DiskImage disk = harlune::read_disk_image({image, size});
    std::string text;
    add_line(text, {disk.error, disk.file_system, disk.density});
    std::vector<std::span<const unsigned char>> parts;
    for (const harlune::DiskEntry& entry : disk.entries) {
        add_line(text,
            {entry.folder, entry.name, entry.is_folder ? "folder" : "file", harlune::to_decimal(entry.sectors),
                harlune::to_decimal(entry.bytes.size()), entry.damage});
        parts.emplace_back(entry.bytes);
    }
    return result_block(text, parts);
}

[[clang::export_name("harlune_list_basic")]] unsigned char* harlune_list_basic(
    const unsigned char* saved, std::size_t size) noexcept
{
    const harlune::BasicListing listed = harlune::list_basic_program({saved, size});
    std::string text;
    add_line(text, {listed.dialect});
    for (const harlune::BasicProblem& problem : listed.problems) {
        add_line(text,
            {problem.line < 0 ? "-1" : harlune::to_decimal(static_cast<unsigned long>(problem.line)), problem.text});
    }
    const std::span<const unsigned char> listing(listed.listing);
    return result_block(text, {&listing, 1});
}
}
