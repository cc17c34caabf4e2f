// The records of the Atari formats' module's results: each line of a result is one record, its
// name first, then its fields in the order given here. harlune_schema hands these tables to the
// page, which reads each line into an object by them, so that the page and the module cannot
// disagree on a field's place; a test holds the page's types to them.

#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace harlune::abi {

template <std::size_t Fields>
struct Record {
    std::string_view name;
    std::array<std::string_view, Fields> fields;
};

// One row of a report (report.hpp): the ids of its enumerations, its numbers in decimal, its
// dialects allowed joined by ','. Its bytes, then its listing, are in the data, row after row;
// the first row's bytes are the page's own, and not sent back.
inline constexpr Record<19> row{"row",
    {"type", "parent", "depth", "name", "modified", "size", "damage", "role", "kind", "detail", "advice", "mark",
        "dialect", "certain", "may_be", "reason", "allowed", "listing_size", "answer"}};
// A problem of a SAVEd program's listing: the row's index (0 for harlune_list_basic's one), its
// BASIC line (-1 for the header and the tables), its words.
inline constexpr Record<3> problem{"problem", {"row", "line", "text"}};
inline constexpr Record<11> image{"image",
    {"row", "container", "file_system", "density", "density_shown", "error", "why", "damage", "cannot_add",
        "add_warning", "files"}};
inline constexpr Record<5> zip{"zip", {"row", "error", "damage", "left_out", "note"}};
// A listing asked for in a dialect: the one listed ("decide" for none), whether the program tells
// it (1) or not (0), the dialects that it may be in as a phrase, why, and those it may be listed as.
inline constexpr Record<5> listing{"listing", {"dialect", "certain", "may_be", "reason", "allowed"}};
// A limit of the page's: answer_prefix, and the most that it reads whole.
inline constexpr Record<2> limit{"limit", {"name", "value"}};
// A PC's text made ATASCII: the form read, or "by_mark" where the mark cannot tell.
inline constexpr Record<1> converted{"converted", {"form"}};
// A problem of a PC's text: its line and column from 1 (column 0 for the whole line).
inline constexpr Record<3> text_problem{"text_problem", {"line", "column", "text"}};
// What the writer made: why nothing was made, or "".
inline constexpr Record<1> written{"written", {"error"}};
// A name given: a DOS name, a download's, a path in a zip.
inline constexpr Record<1> name{"name", {"name"}};
// In the schema: a record's fields; a value of an enumeration; a control code's name.
inline constexpr Record<1> record{"record", {"name"}};
inline constexpr Record<4> enumeration{"enum", {"type", "id", "shown", "about"}};
inline constexpr Record<2> control{"control", {"code", "name"}};

} // namespace harlune::abi
