// Text from a PC back to ATASCII, for the Atari: the Unicode form (unicode_text.hpp) byte for
// byte, or plain text as `tr '\n\t' '\233\177'` would convert it, with what cannot be converted
// reported.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune {

enum class TextForm {
    by_mark, // the Unicode form where the text starts with its mark
    unicode,
    plain,
};

// What stands for a character that has no ATASCII character.
inline constexpr unsigned char replacement_character = '?';
// The longest line that the Atari's screen editor takes: a logical line of three rows of 40.
inline constexpr std::size_t longest_editor_line = 120;

// Where the text could not be converted as it stands, in plain words: line and column of the
// text from 1, the column counted in characters; column 0 for a whole line.
struct TextProblem {
    std::size_t line;
    std::size_t column;
    std::string text;
};

struct AtasciiText {
    // "unicode", "plain", or "unknown": the text has no mark, and the two forms read it
    // differently. Unknown converts nothing, so that the caller can ask which form it is.
    std::string_view form;
    std::vector<unsigned char> atascii;
    std::vector<TextProblem> problems;
};

// Converts a text to ATASCII. Whatever the bytes, it reads nothing outside them, ends, and gives
// at most one byte of ATASCII and one problem per byte of text.
AtasciiText to_atascii(std::span<const unsigned char> text, TextForm form);

} // namespace harlune
