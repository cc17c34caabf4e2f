#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune {

// Something wrong in the file, in plain words. line is the BASIC line number it concerns, or -1
// when it concerns the header or the variable tables.
struct BasicProblem {
    long line;
    std::string text;
};

// The dialects that the lister knows, numbered as the page's module takes them; decide lets the
// tokens choose.
enum class BasicDialect : unsigned char { decide = 0, atari = 1, turbo = 2 };

// "Atari BASIC" or "Turbo-BASIC XL"; "" for decide.
std::string_view dialect_name(BasicDialect dialect) noexcept;

struct BasicListing {
    BasicDialect dialect = BasicDialect::atari; // the one listed; decide when none is
    std::string other_dialect; // the dialect told that the lister does not know, as "BASIC A+"
    // The dialects that have every token of the program: none when some token is neither
    // Atari BASIC's nor Turbo-BASIC XL's (another BASIC, such as OSS BASIC XL, or damage), or when
    // BASIC A+ saved it.
    std::vector<BasicDialect> allowed;
    std::string reason; // why the program was listed as that dialect, in one plain sentence
    std::vector<unsigned char> listing; // ATASCII, as LIST "D:..." writes it: each line ends with 155
    std::vector<BasicProblem> problems;
};

// Lists a program kept with SAVE by Atari BASIC or Turbo-BASIC XL, as the dialect that its
// tokens call for or as the one asked for; one that BASIC A+ saved is not listed unless asked
// for. Whatever the bytes, it reads nothing outside them and
// ends; what cannot be listed is named in problems.
BasicListing list_basic_program(std::span<const unsigned char> saved, BasicDialect asked = BasicDialect::decide);

// True when the header and the tables' ends are laid out as SAVE writes them: a cheap check
// before listing, which data that merely starts with two zero bytes does not pass.
bool looks_like_saved_basic(std::span<const unsigned char> saved) noexcept;

} // namespace harlune
