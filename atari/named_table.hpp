// A table that names the values of one of the library's enumerations: each value's id, by which
// the page's module and the command line name it (the enumerator's own name), and its words for a
// person; and the lookups in such a table, found by the enumeration's type through its table_of.

#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

namespace harlune {

template <typename Enum>
struct Named {
    Enum value;
    std::string_view id; // the enumerator's name: "mydos", "text"
    std::string_view shown; // its name for a person: "MyDOS", "Atari text"
    std::string_view about = {}; // where it has one, what a person does with it, in a sentence
};

// A value's row of its table; every value has one, as a test checks.
template <typename Enum>
constexpr const Named<Enum>& named(Enum value) noexcept
{
    const auto& table = table_of(value);
    return *std::find_if(table.begin(), table.end(), [&](const Named<Enum>& row) { return row.value == value; });
}

// The value whose id is `id`, or none.
template <typename Enum>
constexpr std::optional<Enum> by_id(std::string_view id) noexcept
{
    const auto& table = table_of(Enum{});
    const auto* const row
        = std::find_if(table.begin(), table.end(), [&](const Named<Enum>& each) { return each.id == id; });
    return row == table.end() ? std::nullopt : std::optional<Enum>(row->value);
}

} // namespace harlune
