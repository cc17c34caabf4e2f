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
// program choose.
enum class BasicDialect : unsigned char { decide = 0, atari = 1, turbo = 2 };

// "Atari BASIC" or "Turbo-BASIC XL"; "" for decide.
std::string_view dialect_name(BasicDialect dialect) noexcept;

struct BasicListing {
    BasicDialect dialect = BasicDialect::atari; // the one listed; decide when none is
    // True only when the program itself tells its dialect: Turbo-BASIC XL has every keyword of
    // Atari BASIC, and BASIC XL's own could not be told from Turbo-BASIC XL's.
    bool certain = false;
    // Every dialect that the program may be in, listed here or not, the likeliest first: "Atari
    // BASIC", "Turbo-BASIC XL", "BASIC XL", "BASIC A+"; none when no dialect known here has all its
    // keywords (another BASIC, or damage).
    std::vector<std::string> may_be;
    // The dialects that it may be listed as, the one listed among them: those that have every
    // keyword in it, or both for a program of BASIC A+, whose keywords then come out wrong.
    std::vector<BasicDialect> allowed;
    // Why it was listed so, in one plain sentence that does not start with the dialect's name, and
    // a second one for what the program's header had to be forgiven, if anything.
    std::string reason;
    std::vector<unsigned char> listing; // ATASCII, as LIST "D:..." writes it: each line ends with 155
    std::vector<BasicProblem> problems;
};

// Lists a program kept with SAVE by Atari BASIC or Turbo-BASIC XL, as the dialect that its
// keywords call for or as the one asked for; one that BASIC A+ saved is not listed unless asked
// for. Whatever the bytes, it reads nothing outside them and ends; what cannot be listed is named
// in problems.
BasicListing list_basic_program(std::span<const unsigned char> saved, BasicDialect asked = BasicDialect::decide);

// The dialects as a phrase to show: "Atari BASIC or Turbo-BASIC XL"; "" for none.
std::string dialects_phrase(std::span<const std::string> dialects);

// True when the header and the tables are laid out as BASIC's LOAD takes them: a cheap check before
// listing, which data that merely starts with two zero bytes does not pass.
bool looks_like_saved_basic(std::span<const unsigned char> saved) noexcept;

} // namespace harlune
