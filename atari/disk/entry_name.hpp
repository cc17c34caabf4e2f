// A file's name in a directory entry, as DOS 2 and SpartaDOS keep it: eight characters and an
// extension of three, each padded with blanks, so that "GAME.LST" is "GAME    LST".

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace harlune {

// The name that starts at `at` in the entry, as DOS stored it, in ATASCII, inverse characters and
// all: "GAME.LST", the blanks that pad the name and the extension left out.
std::string entry_name(std::span<const unsigned char> entry, std::size_t at);

// Writes a DOS name ("GAME.LST", as is_dos_name takes it) at `at` in the entry.
void put_entry_name(std::span<unsigned char> entry, std::size_t at, std::string_view name);

} // namespace harlune
