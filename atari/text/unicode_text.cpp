#include "text/unicode_text.hpp"

#include "text/utf8.hpp"

namespace harlune {
namespace {

std::string braced(std::string_view name)
{
    std::string text = "{";
    text += name;
    text += '}';
    return text;
}

// The bytes in the Unicode form, with end_of_line for each end of line.
std::string unicode_form(std::span<const unsigned char> atascii, std::string_view end_of_line)
{
    std::string text;
    bool inverse = false;
    for (const unsigned char byte : atascii) {
        // A run of inverse characters is marked once, and ends at anything that is not one.
        const bool inverse_character = byte >= 0x80 && is_character(byte);
        if (inverse_character != inverse) {
            text += braced(inverse ? inverse_end : inverse_start);
            inverse = inverse_character;
        }
        if (byte == atascii_end_of_line) {
            text += end_of_line;
        } else if (const std::string_view name = control_name(byte); !name.empty()) {
            text += braced(name);
        } else {
            text += to_utf8(shown_as(static_cast<unsigned char>(byte & 0x7FU)));
        }
    }
    if (inverse) {
        text += braced(inverse_end);
    }
    return text;
}

} // namespace

std::string to_unicode_text(std::span<const unsigned char> atascii)
{
    return std::string(unicode_form_mark) + '\n' + unicode_form(atascii, "\n");
}

std::string to_unicode_line(std::span<const unsigned char> atascii)
{
    return unicode_form(atascii, "{EOL}");
}

} // namespace harlune
