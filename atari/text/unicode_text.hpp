// The Unicode form of ATASCII: UTF-8 text that a PC, a forum post or a mail shows as the Atari
// showed the file, and that pc_text.hpp converts back to the same bytes. This is the one table of
// the form; docs/unicode.md sets it out, and a test checks that the two agree.

#pragma once

#include "convert.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace harlune {

// The first line of every text in the Unicode form: it tells the form from plain text, and
// survives any editor, as a byte-order mark would not.
inline constexpr std::string_view unicode_form_mark = "{ATASCII}";

// A control code of the screen editor, written as its name in braces, as COMPUTE!'s type-in
// listings spelt them.
struct ControlName {
    unsigned char code;
    std::string_view name;
};
inline constexpr std::array<ControlName, 15> control_names = {{{27, "ESC"}, {28, "UP"}, {29, "DOWN"}, {30, "LEFT"},
    {31, "RIGHT"}, {125, "CLEAR"}, {126, "BACK S"}, {127, "TAB"}, {156, "DEL LINE"}, {157, "INS LINE"},
    {158, "CLR TAB"}, {159, "SET TAB"}, {253, "BELL"}, {254, "DELETE"}, {255, "INSERT"}}};

// A run of inverse-video characters stands between these two names, each in braces.
inline constexpr std::string_view inverse_start = "INV";
inline constexpr std::string_view inverse_end = "/INV";

// The graphics characters 0 to 26 as the nearest Unicode symbols. The Atari's lines are two
// pixels of eight wide: heavy box drawing, and quarter blocks for the lines along an edge.
inline constexpr std::array<char32_t, 27> graphics
    = {U'\u2665', U'\u2523', U'\U0001FB87', U'\u251B', U'\u252B', U'\u2513', U'\u2571', U'\u2572', U'\u25E2', U'\u2597',
        U'\u25E3', U'\u259D', U'\u2598', U'\U0001FB82', U'\u2582', U'\u2596', U'\u2663', U'\u250F', U'\u2501',
        U'\u254B', U'\u25CF', U'\u2584', U'\u258E', U'\u2533', U'\u253B', U'\u258C', U'\u2517'};
inline constexpr unsigned char diamond = 96, spade = 123;

// Other characters that a PC's text draws the same shapes with, which To Atari reads back as the
// same codes and reports: light box drawing and eighth blocks; the thin edge lines of the Terminals
// Working Group's published mapping of ATASCII; the symbols that the Atari's screen shows for the
// cursor and control codes; a heavy vertical line; and word processors' quotes and dashes.
struct OtherSpelling {
    char32_t code_point;
    unsigned char code;
};
inline constexpr std::array<OtherSpelling, 34> other_spellings = {{{U'\u251C', 1}, {U'\u2595', 2}, {U'\u23B9', 2},
    {U'\u2518', 3}, {U'\u2524', 4}, {U'\u2510', 5}, {U'\u2594', 13}, {U'\u23BA', 13}, {U'\u2581', 14}, {U'\u23BD', 14},
    {U'\u250C', 17}, {U'\u2500', 18}, {U'\u253C', 19}, {U'\u2022', 20}, {U'\u258F', 22}, {U'\u23B8', 22},
    {U'\u252C', 23}, {U'\u2534', 24}, {U'\u2514', 26}, {U'\u241B', 27}, {U'\u2191', 28}, {U'\u2193', 29},
    {U'\u2190', 30}, {U'\u2192', 31}, {U'\u201C', '"'}, {U'\u201D', '"'}, {U'\u2018', '\''}, {U'\u2019', '\''},
    {U'\u2013', '-'}, {U'\u2014', '-'}, {U'\u2502', 124}, {U'\u2503', 124}, {U'\u25C0', 126}, {U'\u25B6', 127}}};

// The control code's name, or empty for a byte that is no control code.
constexpr std::string_view control_name(unsigned char code) noexcept
{
    const auto* const control = std::find_if(
        control_names.begin(), control_names.end(), [&](const ControlName& known) { return known.code == code; });
    return control == control_names.end() ? std::string_view() : control->name;
}

// A character is a byte that the screen shows: neither a control code nor the end of line.
constexpr bool is_character(unsigned char code) noexcept
{
    return code != atascii_end_of_line && control_name(code).empty();
}

// What shows a character below 128: a graphics character's symbol, or the ASCII character.
constexpr char32_t shown_as(unsigned char character) noexcept
{
    if (character < graphics.size()) {
        return graphics[character];
    }
    switch (character) {
    case diamond: return U'\u2666';
    case spade: return U'\u2660';
    default: return character;
    }
}

// The Unicode form of ATASCII bytes, its mark first.
std::string to_unicode_text(std::span<const unsigned char> atascii);

// The same form without the mark, on one line, for a few bytes such as a name on a disk: an end of
// line among them is written {EOL}. For showing only: it does not convert back.
std::string to_unicode_line(std::span<const unsigned char> atascii);

} // namespace harlune
