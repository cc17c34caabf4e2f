// The C ABI of the Atari formats' module, which the page calls on blocks of the module's memory
// (see module_memory.cpp). The disk-image reader, the BASIC lister and the kind rule return a block
// laid out alike, or 0 when the module has no memory for it: the size of the text and the size of the data,
// each a 32-bit little-endian number, then the text (UTF-8), then the data. The text is lines, each
// ended by '\n', of fields separated by '\t'; no field holds either: messages are the readers' plain
// words, and names are written by shown_name.
//   harlune_read_disk_image: a line of error, container, file system, density, and the damage of
//     the image as a whole ("" when none: see DiskImage::damage); then a line for
//     each entry: its folder (the index of the folder's own line among the entries', or -1 at
//     the top), name, "folder" or "file", date modified ("" when the disk keeps none), size,
//     damage. The data: each entry's bytes in turn.
//   harlune_list_basic(saved, size, dialect), dialect 0 to decide, 1 for Atari BASIC, 2 for
//     Turbo-BASIC XL: a line of the dialect listed ("" for none), why, and the dialects that the
//     tokens allow; then a line for each problem: its BASIC line (-1 for none), its text. The
//     data: the listing.
//   harlune_to_unicode: no lines. The data: the Unicode form of ATASCII bytes, in UTF-8.
//   harlune_to_atascii, with form 0 (tell by the mark), 1 (the Unicode form) or 2 (plain text): a
//     line of the form read, "unicode", "plain" or "unknown" (no mark, and the forms read the text
//     differently: then nothing more); then a line for each problem: the text's line, its column
//     (0 for the whole line, as for one too long for the Atari's editor), its text. The data: the
//     ATASCII. A problem's text may quote the text converted, whose tabs and line ends are never
//     among what it quotes.
//   harlune_file_kind: a line of the kind ("image", "saved", "binary", "text", "pc" or "data") and
//     a phrase for it. No data.
//   harlune_looks_like_dcm: 1 when the bytes start as a DCM archive, else 0; no block.
// The disk writer's functions take a block that the page lays out as a result block is laid out,
// and return a result block:
//   harlune_make_disk(block): the text is a line of the layout ("dos2", "dos25" or "mydos") and the
//     container ("atr" or "xfd"), then a line for each file: its DOS name, its size; the data is each
//     file's bytes in turn. The result: a line of error ("" when made); the data, the image.
//   harlune_add_files(image, block): the block as harlune_make_disk's without its first line; the
//     result as harlune_make_disk's.
//   harlune_dos_names(block): the text is a line of the count of names that the disk already has,
//     those names, a line each, then the names wanted, a line each; no data. The result: a line for
//     each wanted name with the DOS name proposed.
#include "archive/dcm.hpp"
#include "basic/listing.hpp"
#include "digits.hpp"
#include "disk/read.hpp"
#include "file_kind.hpp"
#include "named.hpp"
#include "report.hpp"
#include "text/pc_text.hpp"
#include "text/unicode_text.hpp"
#include "writer/disk_writer.hpp"
#include "writer/dos_names.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The result block's header: the two sizes, each this wide.
constexpr std::size_t size_field = sizeof(std::uint32_t);
constexpr std::size_t result_header = 2 * size_field;

std::string line_of(std::initializer_list<std::string_view> fields)
{
    std::string line;
    for (const std::string_view field : fields) {
        line += field;
        line += '\t';
    }
    line.back() = '\n';
    return line;
}

// A name that a disk stored in ATASCII, as the Atari showed it, on one line: the Unicode form.
std::string shown_name(std::string_view name)
{
    return harlune::to_unicode_line({reinterpret_cast<const unsigned char*>(name.data()), name.size()});
}

// The text, then the data: parts, one after the other.
unsigned char* result_block(const std::string& text, std::span<const std::span<const unsigned char>> parts) noexcept
{
    const std::size_t data_size = std::accumulate(parts.begin(), parts.end(), std::size_t{0},
        [](std::size_t size, std::span<const unsigned char> part) { return size + part.size(); });
    auto* block = static_cast<unsigned char*>(std::malloc(result_header + text.size() + data_size));
    if (block == nullptr) {
        return nullptr;
    }
    unsigned char* at = block;
    for (const std::size_t size : {text.size(), data_size}) {
        for (std::size_t shift = 0; shift < 8 * size_field; shift += 8) {
            *at++ = static_cast<unsigned char>(size >> shift);
        }
    }
    at = std::copy(text.begin(), text.end(), at);
    for (const std::span<const unsigned char> part : parts) {
        at = std::copy(part.begin(), part.end(), at);
    }
    return block;
}

// A block that the page laid out: its text's lines, split into fields, and its data; or no lines
// and no data when the sizes do not add up.
struct Block {
    std::vector<std::vector<std::string_view>> lines;
    std::span<const unsigned char> data;
};

std::size_t size_at(const unsigned char* at)
{
    std::size_t size = 0;
    for (std::size_t byte = 0; byte < size_field; ++byte) {
        size |= std::size_t{at[byte]} << (8 * byte);
    }
    return size;
}

Block block_of(const unsigned char* block, std::size_t size) noexcept
{
    if (size < result_header) {
        return {};
    }
    const std::size_t text_size = size_at(block);
    const std::size_t data_size = size_at(block + size_field);
    if (text_size > size - result_header || data_size != size - result_header - text_size) {
        return {};
    }
    Block read{{}, {block + result_header + text_size, data_size}};
    std::string_view text(reinterpret_cast<const char*>(block + result_header), text_size);
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        std::vector<std::string_view> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string_view::npos) {
                break;
            }
            start = tab + 1;
        }
        read.lines.push_back(fields);
    }
    return read;
}

// The files of lines[from...]: a name and a size each, their bytes one after the other in data;
// none when they do not add up to the data.
std::optional<std::vector<harlune::FileToWrite>> files_of(const Block& block, std::size_t from)
{
    std::vector<harlune::FileToWrite> files;
    std::size_t at = 0;
    for (std::size_t i = from; i < block.lines.size(); ++i) {
        const std::vector<std::string_view>& line = block.lines[i];
        std::size_t size = 0;
        if (line.size() != 2 || std::from_chars(line[1].data(), line[1].data() + line[1].size(), size).ec != std::errc{}
            || size > block.data.size() - at) {
            return std::nullopt;
        }
        files.push_back({std::string(line[0]), block.data.subspan(at, size)});
        at += size;
    }
    if (at != block.data.size()) {
        return std::nullopt;
    }
    return files;
}

unsigned char* written_block(const harlune::WrittenImage& written) noexcept
{
    std::string text;
    text += line_of({written.error});
    const std::span<const unsigned char> image(written.image);
    return result_block(text, {&image, 1});
}

// A constant, not a global WrittenImage: a global that needs constructing would make wasm-ld wrap
// every export in the C library's start and exit, which a module without start files lacks.
constexpr std::string_view not_laid_out = "The page sent the files in a block that does not add up.";

unsigned char* refused_block() noexcept
{
    return written_block({std::string(not_laid_out), {}});
}

} // namespace

extern "C" {

[[clang::export_name("harlune_read_disk_image")]] unsigned char* harlune_read_disk_image(
    const unsigned char* image, std::size_t size) noexcept
{
    const harlune::DiskImage disk = harlune::read_disk_image({image, size});
    std::string text;
    text += line_of({disk.error, disk.container == harlune::Container::none ? "" : harlune::named(disk.container).shown,
        harlune::named(disk.file_system).shown, harlune::density_shown(disk), disk.damage});
    std::vector<std::span<const unsigned char>> parts;
    for (const harlune::DiskEntry& entry : disk.entries) {
        text += line_of({entry.folder == harlune::top_folder ? "-1" : harlune::to_decimal(entry.folder),
            shown_name(entry.name), entry.is_folder ? "folder" : "file", entry.modified,
            harlune::to_decimal(entry.bytes.size()), entry.damage});
        parts.emplace_back(entry.bytes);
    }
    return result_block(text, parts);
}

[[clang::export_name("harlune_list_basic")]] unsigned char* harlune_list_basic(
    const unsigned char* saved, std::size_t size, unsigned dialect) noexcept
{
    const auto asked = dialect <= static_cast<unsigned>(harlune::BasicDialect::turbo)
        ? static_cast<harlune::BasicDialect>(dialect)
        : harlune::BasicDialect::decide;
    const harlune::BasicListing listed = harlune::list_basic_program({saved, size}, asked);
    std::string text = std::string(harlune::dialect_name(listed.dialect)) + '\t' + listed.reason;
    for (const harlune::BasicDialect allowed : listed.allowed) {
        text += '\t';
        text += harlune::dialect_name(allowed);
    }
    text += '\n';
    for (const harlune::BasicProblem& problem : listed.problems) {
        text += line_of(
            {problem.line < 0 ? "-1" : harlune::to_decimal(static_cast<unsigned long>(problem.line)), problem.text});
    }
    const std::span<const unsigned char> listing(listed.listing);
    return result_block(text, {&listing, 1});
}

[[clang::export_name("harlune_to_unicode")]] unsigned char* harlune_to_unicode(
    const unsigned char* atascii, std::size_t size) noexcept
{
    const std::string unicode = harlune::to_unicode_text({atascii, size});
    const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(unicode.data()), unicode.size());
    return result_block({}, {&data, 1});
}

[[clang::export_name("harlune_to_atascii")]] unsigned char* harlune_to_atascii(
    const unsigned char* text, std::size_t size, int form) noexcept
{
    const harlune::AtasciiText converted = harlune::to_atascii({text, size},
        form == 1       ? harlune::TextForm::unicode
            : form == 2 ? harlune::TextForm::plain
                        : harlune::TextForm::by_mark);
    std::string lines;
    lines += line_of({converted.form});
    for (const harlune::TextProblem& problem : converted.problems) {
        lines += line_of({harlune::to_decimal(problem.line), harlune::to_decimal(problem.column), problem.text});
    }
    const std::span<const unsigned char> atascii(converted.atascii);
    return result_block(lines, {&atascii, 1});
}

[[clang::export_name("harlune_file_kind")]] unsigned char* harlune_file_kind(
    const unsigned char* bytes, std::size_t size) noexcept
{
    const harlune::Kind kind = harlune::file_kind({bytes, size});
    std::string text;
    text += line_of({harlune::named(kind.kind).id, kind.detail});
    return result_block(text, {});
}

[[clang::export_name("harlune_make_disk")]] unsigned char* harlune_make_disk(
    const unsigned char* block, std::size_t size) noexcept
{
    const Block read = block_of(block, size);
    const std::optional<std::vector<harlune::FileToWrite>> files
        = read.lines.empty() || read.lines[0].size() != 2 ? std::nullopt : files_of(read, 1);
    if (!files) {
        return refused_block();
    }
    const std::string_view layout = read.lines[0][0];
    const std::string_view container = read.lines[0][1];
    if ((layout != "dos2" && layout != "dos25" && layout != "mydos") || (container != "atr" && container != "xfd")) {
        return refused_block();
    }
    return written_block(harlune::make_disk(*files,
        layout == "dos2" ? harlune::DiskLayout::dos20s
                         : (layout == "dos25" ? harlune::DiskLayout::dos25 : harlune::DiskLayout::mydos),
        container == "atr" ? harlune::DiskContainer::atr : harlune::DiskContainer::xfd));
}

[[clang::export_name("harlune_add_files")]] unsigned char* harlune_add_files(
    const unsigned char* image, std::size_t image_size, const unsigned char* block, std::size_t size) noexcept
{
    const std::optional<std::vector<harlune::FileToWrite>> files = files_of(block_of(block, size), 0);
    if (!files) {
        return refused_block();
    }
    return written_block(harlune::add_files({image, image_size}, *files));
}

[[clang::export_name("harlune_dos_names")]] unsigned char* harlune_dos_names(
    const unsigned char* block, std::size_t size) noexcept
{
    const Block read = block_of(block, size);
    std::vector<std::string> taken;
    std::vector<std::string> wanted;
    std::size_t count = 0;
    if (!read.lines.empty()) {
        std::from_chars(read.lines[0][0].data(), read.lines[0][0].data() + read.lines[0][0].size(), count);
    }
    for (std::size_t i = 1; i < read.lines.size(); ++i) {
        (i <= count ? taken : wanted).emplace_back(read.lines[i][0]);
    }
    std::string text;
    for (const std::string& name : harlune::dos_names(wanted, taken)) {
        text += line_of({name});
    }
    return result_block(text, {});
}

[[clang::export_name("harlune_looks_like_dcm")]] int harlune_looks_like_dcm(
    const unsigned char* bytes, std::size_t size) noexcept
{
    return harlune::looks_like_dcm({bytes, size}) ? 1 : 0;
}
}
