// CRC-32 as zip computes it: the polynomial 0x04C11DB7 taken bit-reversed (0xEDB88320), the
// remainder started and ended with all ones. Eight bytes a step, with a table per position in the
// step, so that checking what a zip unpacks costs little beside unpacking it.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace harlune {

using Crc32Table = std::array<std::array<std::uint32_t, 256>, 8>;

// Row 0: the remainder of each byte alone; row k: of that byte followed by k zero bytes.
constexpr Crc32Table crc32_rows()
{
    Crc32Table table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t remainder = byte;
        for (int bit = 0; bit < 8; ++bit) {
            remainder = (remainder & 1U) != 0 ? 0xEDB88320U ^ remainder >> 1U : remainder >> 1U;
        }
        table[0][byte] = remainder;
    }
    for (std::size_t row = 1; row < table.size(); ++row) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t before = table[row - 1][byte];
            table[row][byte] = table[0][before & 0xFFU] ^ before >> 8U;
        }
    }
    return table;
}

inline constexpr Crc32Table crc32_table = crc32_rows();

// The CRC-32 of bytes; pass the CRC of what came before them to go on from there.
constexpr std::uint32_t crc32(std::span<const unsigned char> bytes, std::uint32_t before = 0)
{
    std::uint32_t remainder = ~before;
    std::size_t at = 0;
    for (; bytes.size() - at >= 8; at += 8) {
        const std::uint32_t low = remainder
            ^ (bytes[at] | std::uint32_t{bytes[at + 1]} << 8U | std::uint32_t{bytes[at + 2]} << 16U
                | std::uint32_t{bytes[at + 3]} << 24U);
        remainder = crc32_table[7][low & 0xFFU] ^ crc32_table[6][low >> 8U & 0xFFU] ^ crc32_table[5][low >> 16U & 0xFFU]
            ^ crc32_table[4][low >> 24U] ^ crc32_table[3][bytes[at + 4]] ^ crc32_table[2][bytes[at + 5]]
            ^ crc32_table[1][bytes[at + 6]] ^ crc32_table[0][bytes[at + 7]];
    }
    for (; at < bytes.size(); ++at) {
        remainder = crc32_table[0][(remainder ^ bytes[at]) & 0xFFU] ^ remainder >> 8U;
    }
    return ~remainder;
}

} // namespace harlune
