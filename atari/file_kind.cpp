#include "file_kind.hpp"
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
// real disks, every text file with line ends of 155 is 99.6% printable or more and every other
// file with them 94.4% at most (docs/design.md).
constexpr std::size_t printable_percent = 97;

constexpr unsigned char line_feed = 10, carriage_return = 13, ascii_tab = 9;

bool mostly(std::size_t printable, std::size_t all)
{
    return 100 * printable >= printable_percent * all;
}

// Letters, digits and punctuation, plain or inverse, the tab and the end of line: ATASCII's
// graphics characters (0 to 31, 96 and 123) are printable too but rare in text, and the cursor
// and screen codes are not text.
bool atascii_printable(unsigned char c)
{
    const unsigned plain = c & 0x7FU;
    return c == atascii_end_of_line || c == atascii_tab || (plain >= 32 && plain <= 124);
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

// Valid UTF-8 with a character past ASCII, mostly printable; C1 controls count as not printable.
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
            beyond_ascii = true;
            printable += character.code_point < 0xA0 ? 0U : 1U;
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

std::string_view kind_name(FileKind kind) noexcept
{
    switch (kind) {
    case FileKind::image: return "image";
    case FileKind::saved: return "saved";
    case FileKind::binary: return "binary";
    case FileKind::text: return "text";
    case FileKind::pc: return "pc";
    case FileKind::data: break;
    }
    return "data";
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
    const std::size_t ends = count([](unsigned char c) { return c == atascii_end_of_line; });
    if (ends != 0) {
        return mostly(count(atascii_printable), bytes.size()) ? Kind{FileKind::text, "ATASCII text"} : other_data();
    }
    const std::size_t feeds = count([](unsigned char c) { return c == line_feed; });
    const std::size_t printable = count(ascii_printable);
    if (feeds != 0 && mostly(printable, bytes.size())) {
        std::size_t crlf = 0;
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            crlf += bytes[i] == line_feed && bytes[i - 1] == carriage_return ? 1U : 0U;
        }
        return {FileKind::pc, crlf == feeds ? "CR LF line ends" : "LF line ends"};
    }
    return other_data();
}

} // namespace harlune
