// Tells what a file holds from its bytes alone, by one rule for every file: a disk image, a SAVEd
// BASIC program, a binary load file, ATASCII text, text for a PC already, or other data.

#pragma once

#include "named_table.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace harlune {

enum class FileKind : unsigned char { image, saved, binary, text, pc, data };

// Each kind's id, its words on a file's row, and the advice for a kind that is not converted unasked.
inline constexpr std::array<Named<FileKind>, 6> file_kinds = {{
    {FileKind::image, "image", "disk image",
        "A disk image inside this one: download it as it is and open it on its own."},
    {FileKind::saved, "saved", "SAVEd BASIC program",
        "A BASIC program as SAVE stores it, of which nothing could be listed here: LOAD it on an Atari or an "
        "emulator, LIST it to a file, and convert that file."},
    {FileKind::binary, "binary", "machine-language program",
        "Not text but a machine-language program (a binary load file): run it on an Atari or an emulator. "
        "Converted, it gives no readable text."},
    {FileKind::text, "text", "Atari text"},
    {FileKind::pc, "pc", "text for a PC", "Text for a PC already: download it as it is."},
    {FileKind::data, "data", "data, not text",
        "Not text but data, such as a DOS, a font or a picture: download it as it is. Converted, it gives no "
        "readable text."},
}};

constexpr const auto& table_of(FileKind /*unused*/) noexcept
{
    return file_kinds;
}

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
