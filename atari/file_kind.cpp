#include "file_kind.hpp"
#include "archive/dcm.hpp"
#include "basic/listing.hpp"
#include "bytes.hpp"
#include "convert.hpp"
#include "disk/sectors.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <cstddef>

namespace harlune {
namespace {

// Text is "mostly printable" when at least this share of its characters, in percent, are: on the
// real disks, every text file is 99.6% printable or more and every other file with line ends of
// 155 94.4% at most (docs/design.md).
constexpr std::size_t printable_percent = 97;

constexpr unsigned char line_feed = 10, carriage_return = 13, ascii_tab = 9;

// A listing's line, as LIST writes one, is its number (0 to 32767, without leading zeros), a
// blank and what follows; its longest, with every abbreviation written out, is under this.
constexpr std::size_t longest_listed_line = 512;
constexpr std::size_t longest_line_number = 32767;

bool mostly(std::size_t printable, std::size_t all)
{
    return 100 * printable >= printable_percent * all;
}

// Letters, digits and punctuation, plain or inverse, the tab and the end of line.
bool atascii_printable(unsigned char c)
{
    const unsigned plain = c & 0x7FU;
    return c == atascii_end_of_line || c == atascii_tab || (plain >= 32 && plain <= 124);
}

// Whether a line (without its end) starts as a listing's line does: a line number and a blank.
bool numbered(Bytes line)
{
    std::size_t number = 0;
    std::size_t digits = 0;
    while (digits < line.size() && digits < 5 && line[digits] >= '0' && line[digits] <= '9') {
        number = number * 10 + (line[digits] - '0');
        ++digits;
    }
    return digits != 0 && digits < line.size() && line[digits] == ' ' && number <= longest_line_number
        && (digits == 1 || line[0] != '0');
}

// How many of the bytes read as the Atari's text: in a listing's line every byte does, since its
// strings and REMs hold graphics characters, inverse video and the cursor and screen codes that
// PRINT sends; in any other line, the printable ones.
std::size_t atascii_text_bytes(Bytes bytes)
{
    std::size_t text = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        const auto end
            = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), atascii_end_of_line);
        const auto size = static_cast<std::size_t>(end - bytes.begin()) - start;
        const Bytes line = bytes.subspan(start, std::min(bytes.size() - start, size + 1));
        text += size < longest_listed_line && numbered(line)
            ? line.size()
            : static_cast<std::size_t>(std::count_if(line.begin(), line.end(), atascii_printable));
        start += line.size();
    }
    return text;
}

bool ascii_printable(unsigned char c)
{
    return (c >= 32 && c <= 126) || c == ascii_tab || c == line_feed || c == carriage_return;
}

// Bytes cut at the end of the prefix may end inside a character: that character is left out.
Bytes whole_characters(Bytes bytes)
{
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const unsigned char c = bytes[bytes.size() - back];
        if ((c & 0xC0) != 0x80) {
            const std::size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return needs > back ? bytes.first(bytes.size() - back) : bytes;
        }
    }
    return bytes;
}

// Valid UTF-8 with a character past ASCII and the C1 controls (U+0080 to U+009F, which no PC's text
// holds, while C2 9B is an inverse B and an end of line), mostly printable; C1 controls count as not
// printable.
bool utf8_text(Bytes bytes)
{
    std::size_t characters = 0;
    std::size_t printable = 0;
    bool beyond_ascii = false;
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Character character = read_utf8(bytes, at);
        if (character.size == 0) {
            return false;
        }
        ++characters;
        if (character.code_point < 0x80) {
            printable += ascii_printable(bytes[at]) ? 1U : 0U;
        } else {
            const bool control = character.code_point < 0xA0;
            beyond_ascii = beyond_ascii || !control;
            printable += control ? 0U : 1U;
        }
        at += character.size;
    }
    return beyond_ascii && mostly(printable, characters);
}

bool binary_load(Bytes bytes)
{
    return bytes.size() >= 6 && bytes[0] == 0xFF && bytes[1] == 0xFF && word(bytes, 2) <= word(bytes, 4);
}

Kind other_data()
{
    return {FileKind::data, "neither text nor a program"};
}

Kind saved_basic(Bytes bytes)
{
    const BasicListing listed = list_basic_program(bytes);
    if (listed.dialect == BasicDialect::decide) {
        return {FileKind::saved, dialects_phrase(listed.may_be) + ", not listed"};
    }
    return {FileKind::saved, std::string(dialect_name(listed.dialect))};
}

} // namespace

// A PC's line ends by what ends its lines: LF, CR LF, or more than one kind, CR alone (as old Macs
// wrote them) among them; "" with no line feed, as a CR alone is too rare a line end to tell text
// by (01's two-byte setting P_4800.RC is 13 and 64).
std::string_view line_ends(Bytes bytes)
{
    std::size_t feeds = 0;
    std::size_t pairs = 0;
    std::size_t returns = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == line_feed) {
            ++(i > 0 && bytes[i - 1] == carriage_return ? pairs : feeds);
        } else if (bytes[i] == carriage_return && (i + 1 == bytes.size() || bytes[i + 1] != line_feed)) {
            ++returns;
        }
    }
    const unsigned kinds = (feeds != 0 ? 1U : 0U) + (pairs != 0 ? 1U : 0U) + (returns != 0 ? 1U : 0U);
    if (feeds == 0 && pairs == 0) {
        return "";
    }
    return kinds > 1 ? "mixed line ends" : pairs != 0 ? "CR LF line ends" : "LF line ends";
}

bool decodes_as_dcm(Bytes bytes)
{
    return looks_like_dcm(bytes) && unpack_dcm(bytes).sectors_decoded != 0;
}

Kind file_kind(std::span<const unsigned char> whole)
{
    const bool prefix = whole.size() > kind_prefix;
    const Bytes bytes = whole.first(std::min(whole.size(), kind_prefix));
    if (bytes.empty()) {
        return {FileKind::data, "empty"};
    }
    if (bytes.size() >= atr_signature.size() && std::equal(atr_signature.begin(), atr_signature.end(), bytes.begin())) {
        return {FileKind::image, "ATR disk image"};
    }
    // A would-be DCM archive that decodes nothing is the file that it is: FA C1 is inverse z and A.
    if (decodes_as_dcm(bytes)) {
        return {FileKind::image, "DCM archive"};
    }
    if (looks_like_saved_basic(bytes)) {
        return saved_basic(bytes);
    }
    if (binary_load(bytes)) {
        return {FileKind::binary, "binary load file"};
    }
    // Before ATASCII: 155 is the second byte of many UTF-8 characters (U+00DB is C3 9B).
    if (utf8_text(prefix ? whole_characters(bytes) : bytes)) {
        return {FileKind::pc, "UTF-8 text"};
    }
    const auto count
        = [&](auto test) { return static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(), test)); };
    if (std::find(bytes.begin(), bytes.end(), atascii_end_of_line) != bytes.end()) {
        return mostly(atascii_text_bytes(bytes), bytes.size()) ? Kind{FileKind::text, "ATASCII text"} : other_data();
    }
    const std::string_view ends = line_ends(bytes);
    if (!ends.empty() && mostly(count(ascii_printable), bytes.size())) {
        return {FileKind::pc, std::string(ends)};
    }
    return other_data();
}

} // namespace harlune
