// UTF-8, written and read one code point at a time.

#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace harlune {

inline std::string to_utf8(char32_t code_point)
{
    std::string units;
    const auto unit = [&](char32_t bits) { units += static_cast<char>(bits); };
    if (code_point < 0x80) {
        unit(code_point);
    } else if (code_point < 0x800) {
        unit(0xC0 | code_point >> 6);
        unit(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        unit(0xE0 | code_point >> 12);
        unit(0x80 | (code_point >> 6 & 0x3F));
        unit(0x80 | (code_point & 0x3F));
    } else {
        unit(0xF0 | code_point >> 18);
        unit(0x80 | (code_point >> 12 & 0x3F));
        unit(0x80 | (code_point >> 6 & 0x3F));
        unit(0x80 | (code_point & 0x3F));
    }
    return units;
}

// One code point and the bytes it took; size 0 where the bytes at `at` are not UTF-8: a byte that
// no character starts with, a sequence cut short, an overlong one, a surrogate, or past U+10FFFF.
struct Utf8Character {
    char32_t code_point;
    std::size_t size;
};

inline Utf8Character read_utf8(std::span<const unsigned char> text, std::size_t at) noexcept
{
    const unsigned char first = text[at];
    if (first < 0x80) {
        return {first, 1};
    }
    std::size_t size = 0;
    char32_t least = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        size = 2;
        least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        size = 3;
        least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        size = 4;
        least = 0x10000;
    }
    if (size == 0 || text.size() - at < size) {
        return {0, 0};
    }
    char32_t code_point = first & (0x7FU >> size);
    for (std::size_t i = 1; i < size; ++i) {
        const unsigned char next = text[at + i];
        if ((next & 0xC0) != 0x80) {
            return {0, 0};
        }
        code_point = code_point << 6 | (next & 0x3FU);
    }
    if (code_point < least || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return {0, 0};
    }
    return {code_point, size};
}

} // namespace harlune
