// Text from a PC back to ATASCII, for the Atari: the Unicode form (unicode_text.hpp) byte for
// byte, or plain text as `tr '\n\t' '\233\177'` would convert it, with what cannot be converted
// as it stands reported, and each character that was read as another.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune {

enum class TextForm {
    by_mark, // as mark_tells answers; where it cannot, nothing is converted
    unicode,
    plain,
};

// What a PC's text is read as on its way back to ATASCII, as its mark tells: the Unicode form where
// its first line is the mark; plain text where it holds no brace, as then the two forms read it
// alike; else it cannot tell, and the person is asked once. A front end asks once per text, and
// converts it by the answer (TextForm::unicode or TextForm::plain) wherever it goes.
enum class MarkTells : unsigned char { unicode, plain, ask };
MarkTells mark_tells(std::span<const unsigned char> text) noexcept;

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
    // "unicode", "plain", or "unknown": the text has no mark, and the two forms read it
    // differently. Unknown converts nothing, so that the caller can ask which form it is.
    std::string_view form;
    std::vector<unsigned char> atascii;
    std::vector<TextProblem> problems;
};

// Converts a text to ATASCII. Whatever the bytes, it reads nothing outside them, ends, and gives
// at most one byte of ATASCII and one problem per byte of text, and at most most_problems_listed + 1
// problems.
AtasciiText to_atascii(std::span<const unsigned char> text, TextForm form);

} // namespace harlune
