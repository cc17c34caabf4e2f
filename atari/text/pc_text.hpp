// Text from a PC back to ATASCII, for the Atari: the Unicode form (unicode_text.hpp) byte for
// byte, or plain text as `tr '\n\t' '\233\177'` would convert it, with what cannot be converted
// as it stands reported, and each character that was read as another.

#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune {

enum class TextForm {
    by_mark, // as form_by_mark tells
    unicode,
    plain,
};

// The form that a text's mark tells: the Unicode form where the text starts with its mark; plain
// text where it has no brace, as the two forms then read it alike; else unknown, for the front end
// to ask which it is. Asked once per text, the answer serves each of its conversions alike.
enum class FormByMark { unicode, plain, unknown };
FormByMark form_by_mark(std::span<const unsigned char> text) noexcept;

// "unicode", "plain" or "unknown".
constexpr std::string_view form_name(FormByMark form) noexcept
{
    constexpr std::array<std::string_view, 3> names = {"unicode", "plain", "unknown"};
    return names[static_cast<std::size_t>(form)];
}

// What stands for a character that has no ATASCII character.
inline constexpr unsigned char replacement_character = '?';
// The longest line that the Atari's screen editor takes: a logical line of three rows of 40.
inline constexpr std::size_t longest_editor_line = 120;
// The problems listed for one text; a last one counts those after them. Past a screenful nobody
// reads them, and a text of millions would take more memory than its ATASCII.
inline constexpr std::size_t most_problems_listed = 1000;

// Where the text could not be converted as it stands, or was read as the nearest ATASCII, in plain
// words: line and column of the
// text from 1, the column counted in characters; column 0 for a whole line.
struct TextProblem {
    std::size_t line;
    std::size_t column;
    std::string text;
};

struct AtasciiText {
    // The form read, by form_name. Unknown converts nothing, so that the caller can ask which form
    // it is.
    std::string_view form;
    std::vector<unsigned char> atascii;
    std::vector<TextProblem> problems;
};

// Converts a text to ATASCII. Whatever the bytes, it reads nothing outside them, ends, and gives
// at most one byte of ATASCII and one problem per byte of text, and at most most_problems_listed + 1
// problems.
AtasciiText to_atascii(std::span<const unsigned char> text, TextForm form);

} // namespace harlune
