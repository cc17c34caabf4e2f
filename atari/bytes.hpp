// Bytes as the library's readers take them: a view of an image or a file, and the little-endian
// words in it.

#pragma once

#include <cstddef>
#include <span>

namespace harlune {

using Bytes = std::span<const unsigned char>;

// A little-endian 16-bit word, as the Atari's 6502 stores them, read byte by byte so that every
// host reads it alike.
constexpr unsigned word(Bytes bytes, std::size_t at)
{
    return bytes[at] | unsigned{bytes[at + 1]} << 8U;
}

} // namespace harlune
