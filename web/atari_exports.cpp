// The C ABI of the Atari formats' module, which the page calls on blocks of the module's memory
// (see module_memory.cpp). A result is a block, or 0 when the module has no memory for it: the
// size of the text and the size of the data, each a 32-bit little-endian number, then the text
// (UTF-8), then the data. The text is lines, each ended by '\n', each one record of
// abi_records.hpp: its name, then its fields, separated by '\t'; no field holds either. Enumerations
// go as their ids (named_table.hpp), and where a function takes one as a number, as its place in its
// table. What the page sends in a block is laid out alike, its lines fields without a record's name.
//   harlune_schema(): a record line for each record, its name and fields; an enum line for each
//     value of each enumeration; a limit line for each limit; a control line for each control
//     code's name. No data.
//   harlune_report(name, size, bytes, size): the report of a file (report.hpp): a row line for each
//     row, then an image line for each image, a zip line for each zip, a problem line for each
//     problem of a listing. The data: each row's bytes (but the first's and a zip's) and listing, in turn.
//   harlune_read_whole(name, size, first, size): 1 when the report reads the file whole, else 0;
//     no block.
//   harlune_list_basic(saved, size, dialect): a listing line, problem lines. The data: the listing.
//   harlune_to_unicode(bytes, size): no lines. The data: the Unicode form, in UTF-8.
//   harlune_to_atascii(text, size, form): a converted line, text_problem lines. The data: the
//     ATASCII. A problem's text may quote the text converted, whose tabs and line ends are never
//     among what it quotes.
//   harlune_make_disk(block): the block's first line the layout's id and the container's, then a
//     line for each file, its DOS name and size; its data each file's bytes in turn. The result: a
//     written line; the data, the image.
//   harlune_add_files(image, size, block, size): the block as harlune_make_disk's without its first
//     line; the result as harlune_make_disk's.
//   harlune_dos_names(block): the block's first line the count of names that the disk has, then
//     those names, then the names wanted, a line each. The result: a name line for each wanted.
//   harlune_name_place(): a new place for names (download_names.hpp), or 0; harlune_forget_names
//     frees it. harlune_take_names(place, block): a line for each name wanted, its name, the
//     Written id and 1 where it yields. The result: a name line for each.
//   harlune_zip_paths(block): a line for each path, the Written id, 1 where it yields, the folders'
//     names and its own. The result: a name line for each path.
#include "abi_records.hpp"
#include "archive/zip.hpp"
#include "basic/listing.hpp"
#include "digits.hpp"
#include "download_names.hpp"
#include "named_choices.hpp"
#include "report.hpp"
#include "text/pc_text.hpp"
#include "text/unicode_text.hpp"
#include "text/utf8.hpp"
#include "writer/disk_writer.hpp"
#include "writer/dos_names.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using harlune::abi::Record;

// The result block's header: the two sizes, each this wide.
constexpr std::size_t size_field = sizeof(std::uint32_t);
constexpr std::size_t result_header = 2 * size_field;

// A field of a line: a tab or a line end in it, which the readers never write, is a blank.
void add_field(std::string& line, std::string_view field)
{
    for (const char c : field) {
        line += c == '\t' || c == '\n' ? ' ' : c;
    }
}

// A record's line, its fields as many as it has.
template <std::size_t Fields>
std::string line_of(const Record<Fields>& record, const std::array<std::string_view, Fields>& values)
{
    std::string line(record.name);
    for (const std::string_view value : values) {
        line += '\t';
        add_field(line, value);
    }
    return line + '\n';
}

std::string decimal(std::size_t value)
{
    return value == harlune::no_row ? "-1" : harlune::to_decimal(value);
}

// A name on one line, as the page shows it: each C0 control and DEL as the Unicode picture of it
// (U+2400 on), so that a zip's names, which may hold any, break no field.
std::string on_one_line(std::string_view name)
{
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 ? harlune::to_utf8(0x2400 + byte)
            : byte == 0x7F   ? harlune::to_utf8(0x2421)
                             : std::string(1, c);
    }
    return shown;
}

template <typename Enum>
std::string_view id(Enum value)
{
    return harlune::named(value).id;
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

unsigned char* text_block(const std::string& text) noexcept
{
    return result_block(text, {});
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

std::optional<std::size_t> number_of(std::string_view field)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc{} && end == field.data() + field.size() ? std::optional(value) : std::nullopt;
}

// The value of an enumeration passed as its place in its table, or none past its end.
template <typename Enum>
std::optional<Enum> by_place(unsigned place)
{
    const auto& table = table_of(Enum{});
    return place < table.size() ? std::optional(table[place].value) : std::nullopt;
}

// The files of lines[from...]: a name and a size each, their bytes one after the other in data;
// none when they do not add up to the data.
std::optional<std::vector<harlune::FileToWrite>> files_of(const Block& block, std::size_t from)
{
    std::vector<harlune::FileToWrite> files;
    std::size_t at = 0;
    for (std::size_t i = from; i < block.lines.size(); ++i) {
        const std::vector<std::string_view>& line = block.lines[i];
        const std::optional<std::size_t> size = line.size() == 2 ? number_of(line[1]) : std::nullopt;
        if (!size || *size > block.data.size() - at) {
            return std::nullopt;
        }
        files.push_back({std::string(line[0]), block.data.subspan(at, *size)});
        at += *size;
    }
    if (at != block.data.size()) {
        return std::nullopt;
    }
    return files;
}

unsigned char* written_block(const harlune::WrittenImage& written) noexcept
{
    const std::span<const unsigned char> image(written.image);
    return result_block(line_of(harlune::abi::written, {written.error}), {&image, 1});
}

// A constant, not a global WrittenImage: a global that needs constructing would make wasm-ld wrap
// every export in the C library's start and exit, which a module without start files lacks.
constexpr std::string_view not_laid_out = "The page sent the files in a block that does not add up.";

unsigned char* refused_block() noexcept
{
    return written_block({std::string(not_laid_out), {}});
}

unsigned char* names_block(const std::vector<std::string>& names) noexcept
{
    std::string text;
    for (const std::string& name : names) {
        text += line_of(harlune::abi::name, {name});
    }
    return text_block(text);
}

// The dialects, by their ids, joined by ','.
std::string dialect_ids(std::span<const harlune::BasicDialect> dialects)
{
    std::string ids;
    for (const harlune::BasicDialect dialect : dialects) {
        ids += (ids.empty() ? "" : ",") + std::string(id(dialect));
    }
    return ids;
}

std::string problem_lines(std::size_t row, std::span<const harlune::BasicProblem> problems)
{
    std::string text;
    for (const harlune::BasicProblem& problem : problems) {
        text += line_of(harlune::abi::problem,
            {decimal(row), problem.line < 0 ? "-1" : harlune::to_decimal(static_cast<unsigned long>(problem.line)),
                problem.text});
    }
    return text;
}

std::string row_line(const harlune::ReportRow& row, std::size_t sent)
{
    const harlune::FileAnswer& file = row.file;
    const std::optional<harlune::BasicListing>& listed = file.listing;
    const bool is_file = row.type == harlune::RowType::file;
    return line_of(harlune::abi::row,
        {id(row.type), decimal(row.parent), decimal(row.depth), on_one_line(row.name), row.modified, decimal(sent),
            row.damage, id(row.role), is_file ? id(file.kind) : "", file.detail, file.advice,
            is_file ? id(file.mark) : "", listed ? id(listed->dialect) : "", listed && listed->certain ? "1" : "0",
            listed ? harlune::dialects_phrase(listed->may_be) : "", listed ? listed->reason : "",
            listed ? dialect_ids(listed->allowed) : "", decimal(listed ? listed->listing.size() : 0),
            decimal(row.answer)});
}

std::string answer_lines(const harlune::Report& report)
{
    std::string text;
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const harlune::ReportRow& row = report.rows[i];
        if (row.type == harlune::RowType::image) {
            const harlune::ImageAnswer& image = report.images[row.answer];
            text += line_of(harlune::abi::image,
                {decimal(i), id(image.container), id(image.file_system), id(image.density), image.density_shown,
                    id(image.error), image.why, image.damage, image.cannot_add, image.add_warning,
                    decimal(image.files)});
        } else if (row.type == harlune::RowType::zip) {
            const harlune::ZipAnswer& zip = report.zips[row.answer];
            text += line_of(harlune::abi::zip, {decimal(i), zip.error, zip.damage, decimal(zip.left_out), zip.note});
        } else if (row.file.listing) {
            text += problem_lines(i, row.file.listing->problems);
        }
    }
    return text;
}

template <std::size_t Fields>
std::string record_line(const Record<Fields>& record)
{
    std::string line = std::string(harlune::abi::record.name) + '\t' + std::string(record.name);
    for (const std::string_view field : record.fields) {
        line += '\t';
        line += field;
    }
    return line + '\n';
}

template <typename Enum>
std::string enum_lines(std::string_view type)
{
    std::string text;
    for (const auto& value : table_of(Enum{})) {
        text += line_of(harlune::abi::enumeration, {type, value.id, value.shown, value.about});
    }
    return text;
}

} // namespace

extern "C" {

[[clang::export_name("harlune_schema")]] unsigned char* harlune_schema() noexcept
{
    namespace abi = harlune::abi;
    std::string text = record_line(abi::row) + record_line(abi::problem) + record_line(abi::image)
        + record_line(abi::zip) + record_line(abi::listing) + record_line(abi::converted)
        + record_line(abi::text_problem) + record_line(abi::written) + record_line(abi::name) + record_line(abi::record)
        + record_line(abi::enumeration) + record_line(abi::control) + record_line(abi::limit);
    text += enum_lines<harlune::RowType>("RowType") + enum_lines<harlune::FileKind>("FileKind")
        + enum_lines<harlune::MarkTells>("MarkTells") + enum_lines<harlune::Container>("Container")
        + enum_lines<harlune::FileSystem>("FileSystem") + enum_lines<harlune::Density>("Density")
        + enum_lines<harlune::ImageError>("ImageError") + enum_lines<harlune::TextForm>("TextForm")
        + enum_lines<harlune::DiskLayout>("DiskLayout") + enum_lines<harlune::DiskContainer>("DiskContainer")
        + enum_lines<harlune::Written>("Written") + enum_lines<harlune::EntryRole>("EntryRole");
    for (const auto& dialect : harlune::basic_dialects) {
        text += line_of(abi::enumeration, {"BasicDialect", dialect.id, harlune::dialect_name(dialect.value), ""});
    }
    text += line_of(abi::limit, {"answer_prefix", harlune::to_decimal(harlune::answer_prefix)});
    text += line_of(abi::limit, {"most_whole", harlune::to_decimal(harlune::zip_most_bytes)});
    for (const harlune::ControlName& control : harlune::control_names) {
        text += line_of(abi::control, {harlune::to_decimal(control.code), control.name});
    }
    return text_block(text);
}

[[clang::export_name("harlune_report")]] unsigned char* harlune_report(
    const char* name, std::size_t name_size, const unsigned char* bytes, std::size_t size) noexcept
{
    const harlune::Report report = harlune::report_file({name, name_size}, {bytes, size});
    std::string text;
    std::vector<std::span<const unsigned char>> parts;
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const harlune::ReportRow& row = report.rows[i];
        // Not the bytes given, nor a zip's inside a zip, whose members follow it.
        const bool kept = i != 0 && row.type != harlune::RowType::zip;
        const std::span<const unsigned char> sent = kept ? row.bytes : std::span<const unsigned char>();
        text += row_line(row, sent.size());
        parts.push_back(sent);
        if (row.file.listing) {
            parts.emplace_back(row.file.listing->listing);
        }
    }
    return result_block(text + answer_lines(report), parts);
}

[[clang::export_name("harlune_read_whole")]] int harlune_read_whole(
    const char* name, std::size_t name_size, const unsigned char* first, std::size_t size) noexcept
{
    return harlune::read_whole({name, name_size}, {first, size}) ? 1 : 0;
}

[[clang::export_name("harlune_list_basic")]] unsigned char* harlune_list_basic(
    const unsigned char* saved, std::size_t size, unsigned dialect) noexcept
{
    const harlune::BasicListing listed = harlune::list_basic_program(
        {saved, size}, by_place<harlune::BasicDialect>(dialect).value_or(harlune::BasicDialect::decide));
    const std::string text
        = line_of(harlune::abi::listing,
              {id(listed.dialect), listed.certain ? "1" : "0", harlune::dialects_phrase(listed.may_be), listed.reason,
                  dialect_ids(listed.allowed)})
        + problem_lines(0, listed.problems);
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
    const unsigned char* text, std::size_t size, unsigned form) noexcept
{
    const harlune::AtasciiText converted
        = harlune::to_atascii({text, size}, by_place<harlune::TextForm>(form).value_or(harlune::TextForm::by_mark));
    const std::optional<harlune::TextForm> read = harlune::by_id<harlune::TextForm>(converted.form);
    std::string lines = line_of(harlune::abi::converted, {id(read.value_or(harlune::TextForm::by_mark))});
    for (const harlune::TextProblem& problem : converted.problems) {
        lines += line_of(harlune::abi::text_problem,
            {harlune::to_decimal(problem.line), harlune::to_decimal(problem.column), problem.text});
    }
    const std::span<const unsigned char> atascii(converted.atascii);
    return result_block(lines, {&atascii, 1});
}

[[clang::export_name("harlune_make_disk")]] unsigned char* harlune_make_disk(
    const unsigned char* block, std::size_t size) noexcept
{
    const Block read = block_of(block, size);
    const std::optional<std::vector<harlune::FileToWrite>> files
        = read.lines.empty() || read.lines[0].size() != 2 ? std::nullopt : files_of(read, 1);
    const std::optional<harlune::DiskLayout> layout
        = files ? harlune::by_id<harlune::DiskLayout>(read.lines[0][0]) : std::nullopt;
    const std::optional<harlune::DiskContainer> container
        = files ? harlune::by_id<harlune::DiskContainer>(read.lines[0][1]) : std::nullopt;
    if (!layout || !container) {
        return refused_block();
    }
    return written_block(harlune::make_disk(*files, *layout, *container));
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
    const std::size_t count = read.lines.empty() ? 0 : number_of(read.lines[0][0]).value_or(0);
    for (std::size_t i = 1; i < read.lines.size(); ++i) {
        (i <= count ? taken : wanted).emplace_back(read.lines[i][0]);
    }
    return names_block(harlune::dos_names(wanted, taken));
}

[[clang::export_name("harlune_name_place")]] harlune::NamePlace* harlune_name_place() noexcept
{
    return new harlune::NamePlace();
}

[[clang::export_name("harlune_forget_names")]] void harlune_forget_names(harlune::NamePlace* place) noexcept
{
    delete place;
}

[[clang::export_name("harlune_take_names")]] unsigned char* harlune_take_names(
    harlune::NamePlace* place, const unsigned char* block, std::size_t size) noexcept
{
    if (place == nullptr) {
        return nullptr;
    }
    std::vector<harlune::WantedName> wanted;
    const Block read = block_of(block, size);
    for (const std::vector<std::string_view>& line : read.lines) {
        const std::optional<harlune::Written> form
            = line.size() == 3 ? harlune::by_id<harlune::Written>(line[1]) : std::nullopt;
        wanted.push_back(
            {std::string(line[0]), form.value_or(harlune::Written::as_it_is), line.size() == 3 && line[2] == "1"});
    }
    return names_block(harlune::take_names(*place, wanted));
}

[[clang::export_name("harlune_zip_paths")]] unsigned char* harlune_zip_paths(
    const unsigned char* block, std::size_t size) noexcept
{
    std::vector<harlune::WantedPath> wanted;
    const Block read = block_of(block, size);
    for (const std::vector<std::string_view>& line : read.lines) {
        harlune::WantedPath path;
        if (line.size() >= 3) {
            path.folders.assign(line.begin() + 2, line.end() - 1);
            path.file = {std::string(line.back()),
                harlune::by_id<harlune::Written>(line[0]).value_or(harlune::Written::as_it_is), line[1] == "1"};
        }
        wanted.push_back(std::move(path));
    }
    return names_block(harlune::unique_paths(wanted));
}
}
