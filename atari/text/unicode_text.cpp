#include "text/unicode_text.hpp"

#include "text/utf8.hpp"

namespace harlune {
namespace {

void add_name(std::string& text, std::string_view name)
{
    text += '{';
    text += name;
    text += '}';
}

// The bytes in the Unicode form, with end_of_line for each end of line.
void add_form(std::string& text, std::span<const unsigned char> atascii, std::string_view end_of_line)
{
    bool inverse = false;
    for (const unsigned char byte : atascii) {
        // A run of inverse characters is marked once, and ends at anything that is not one.
        const bool inverse_character = byte >= 0x80 && is_character(byte);
        if (inverse_character != inverse) {
            add_name(text, inverse ? inverse_end : inverse_start);
            inverse = inverse_character;
        }
        if (byte == atascii_end_of_line) {
            text += end_of_line;
        } else if (const std::string_view name = control_name(byte); !name.empty()) {
            add_name(text, name);
        } else {
            add_utf8(text, shown_as(static_cast<unsigned char>(byte & 0x7FU)));
        }
    }
    if (inverse) {
        add_name(text, inverse_end);
    }
}

} // namespace

std::string to_unicode_text(std::span<const unsigned char> atascii)
{
    std::string text(unicode_form_mark);
    text += '\n';
    add_form(text, atascii, "\n");
    return text;
}

std::string to_unicode_line(std::span<const unsigned char> atascii)
{
    std::string text;
    add_form(text, atascii, "{EOL}");
    return text;
}

} // namespace harlune
