// Tells what a file holds from its bytes alone, by one rule for every file: a disk image, a SAVEd
// BASIC program, a binary load file, ATASCII text, text for a PC already, or other data.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace harlune {

enum class FileKind : unsigned char { image, saved, binary, text, pc, data };

struct Kind {
    FileKind kind;
    std::string detail; // a short plain phrase to show: "UTF-8 text", "Turbo-BASIC XL"
};

// Only this much of a file is read, so that a large file is told as cheaply as a small one. A
// SAVEd program always fits: its addresses are 16 bits.
inline constexpr std::size_t kind_prefix = std::size_t{64} * 1024;

// whole: the whole file, or at least its first kind_prefix bytes.
Kind file_kind(std::span<const unsigned char> whole);

} // namespace harlune
