#pragma once

// What the program says: its messages on standard error, in one form, and names written so that
// no name can break the line or the JSON string that holds it.

#include <string>
#include <string_view>

namespace harlune::cli {

inline constexpr std::string_view program_name = "harlune-atari";

// "harlune-atari: game.atr: the directory runs past the end of the image", written in one write.
void say(std::string_view where, std::string_view what);
// Without a place: "harlune-atari: what".
void say(std::string_view what);

// A name for a line of text: control characters as \n, \t, \r or \xNN (C1 controls as \u0080 to
// \u009f) and each byte that is not UTF-8 as \xNN; the rest, a backslash too, as it is (a
// Windows path reads as itself). --json's strings are exact.
std::string escaped(std::string_view name);

// A JSON string, its quotes included: '"', '\' and control characters escaped, and each byte that
// is not UTF-8 as U+FFFD.
std::string json_string(std::string_view text);

} // namespace harlune::cli
