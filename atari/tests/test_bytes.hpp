// Bytes for the tests: a vector of them, joined from parts, and the pieces of Atari files that the
// tests' writers lay out as the formats' descriptions give them: little-endian numbers, a name of
// eight characters and three, and the header of an .ATR image.

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace harlune::test {

using ByteVector = std::vector<unsigned char>;

inline ByteVector joined(std::initializer_list<ByteVector> parts)
{
    ByteVector all;
    for (const ByteVector& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A 16-bit word as the 6502 keeps it, the low byte first.
inline ByteVector word_bytes(std::size_t value)
{
    return {static_cast<unsigned char>(value & 0xFFU), static_cast<unsigned char>(value >> 8U & 0xFFU)};
}

inline void put_word(std::span<unsigned char> bytes, std::size_t at, std::size_t value)
{
    const ByteVector word = word_bytes(value);
    std::copy(word.begin(), word.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

inline void put_three_bytes(std::span<unsigned char> bytes, std::size_t at, std::size_t value)
{
    put_word(bytes, at, value);
    bytes[at + 2] = static_cast<unsigned char>(value >> 16U & 0xFFU);
}

// A name of eight characters and an extension of three, each padded with blanks, at `at` in a
// directory entry: "GAME.LST" as "GAME    LST".
inline void put_padded_name(std::span<unsigned char> entry, std::size_t at, std::string_view name)
{
    const std::size_t dot = std::min(name.find('.'), name.size());
    const std::string_view extension = dot < name.size() ? name.substr(dot + 1) : "";
    std::fill_n(entry.begin() + static_cast<std::ptrdiff_t>(at), 11, ' ');
    std::copy_n(name.begin(), std::min<std::size_t>(dot, 8), entry.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(extension.begin(), extension.end(), entry.begin() + static_cast<std::ptrdiff_t>(at + 8));
}

// An .ATR image starts with these two bytes, in a header of 16: then the size of the sectors'
// bytes in paragraphs of 16 (its low word, and its high byte at 6) and the size of a sector.
inline constexpr std::array<unsigned char, 2> atr_signature = {0x96, 0x02};
inline constexpr std::size_t atr_header_size = 16;

inline ByteVector atr_header(std::size_t data_size, std::size_t sector_size)
{
    ByteVector header(atr_header_size);
    std::copy(atr_signature.begin(), atr_signature.end(), header.begin());
    const std::size_t paragraphs = data_size / 16;
    put_word(header, 2, paragraphs & 0xFFFFU);
    put_word(header, 4, sector_size);
    header[6] = static_cast<unsigned char>(paragraphs >> 16U);
    return header;
}

} // namespace harlune::test
