#include "say.hpp"

#include "files.hpp"
#include "text/utf8.hpp"

#include <cstddef>
#include <span>

namespace harlune::cli {

namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";

std::string hex_byte(unsigned char byte)
{
    return {'\\', 'x', hex_digits[byte >> 4U], hex_digits[byte & 0xFU]};
}

// The escapes that JSON and C share for the commonest control characters; "" for the others.
std::string_view named_control(char32_t code_point)
{
    switch (code_point) {
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    default: return "";
    }
}

// \u00NN, for a code point below 256.
std::string unicode_escape(char32_t code_point)
{
    return {'\\', 'u', '0', '0', hex_digits[code_point >> 4U & 0xFU], hex_digits[code_point & 0xFU]};
}

// Each character of text in turn: its code point, its bytes, and whether they are UTF-8.
template <class Write>
void each_character(std::string_view text, Write write)
{
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Character character = read_utf8(bytes, at);
        const std::size_t size = character.size == 0 ? 1 : character.size;
        write(character.code_point, text.substr(at, size), character.size != 0);
        at += size;
    }
}

} // namespace

void say(std::string_view where, std::string_view what)
{
    write_standard_error(std::string(program_name) + ": " + std::string(where) + ": " + std::string(what) + "\n");
}

void say(std::string_view what)
{
    write_standard_error(std::string(program_name) + ": " + std::string(what) + "\n");
}

std::string escaped(std::string_view name)
{
    std::string shown;
    each_character(name, [&](char32_t code_point, std::string_view bytes, bool utf8) {
        if (!utf8) {
            shown += hex_byte(static_cast<unsigned char>(bytes[0]));
        } else if (const std::string_view named = named_control(code_point); !named.empty()) {
            shown += named;
        } else if (code_point < 0x20 || code_point == 0x7F) {
            shown += hex_byte(static_cast<unsigned char>(code_point));
        } else if (code_point >= 0x80 && code_point <= 0x9F) {
            // C1 controls, which some terminals obey.
            shown += unicode_escape(code_point);
        } else {
            shown += bytes;
        }
    });
    return shown;
}

std::string json_string(std::string_view text)
{
    std::string json = "\"";
    each_character(text, [&](char32_t code_point, std::string_view bytes, bool utf8) {
        if (!utf8) {
            json += "\\ufffd";
        } else if (code_point == '"' || code_point == '\\') {
            json += '\\';
            json += static_cast<char>(code_point);
        } else if (const std::string_view named = named_control(code_point); !named.empty()) {
            json += named;
        } else if (code_point < 0x20 || code_point == 0x7F) {
            json += unicode_escape(code_point);
        } else {
            json += bytes;
        }
    });
    return json + "\"";
}

} // namespace harlune::cli
