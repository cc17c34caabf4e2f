#pragma once

#include <span>

namespace harlune {

inline constexpr unsigned char atascii_end_of_line = 155;
inline constexpr unsigned char atascii_tab = 127;

// The whole conversion: only end of line and tab differ between ATASCII text and ASCII.
constexpr unsigned char ascii_byte(unsigned char atascii) noexcept
{
    switch (atascii) {
    case atascii_end_of_line: return '\n';
    case atascii_tab: return '\t';
    default: return atascii;
    }
}

// Converts a block in place, with the widest vectors the processor has.
void to_ascii(std::span<unsigned char> text) noexcept;

// The same with the vectors every processor of its kind has; to_ascii falls back on it.
void to_ascii_portable(std::span<unsigned char> text) noexcept;

} // namespace harlune
