// The choices that a front end passes to the library, named as named.hpp names what it shows: the
// form of a PC's text, and the layout and container of a disk to make.

#pragma once

#include "basic/listing.hpp"
#include "download_names.hpp"
#include "named.hpp"
#include "text/pc_text.hpp"
#include "writer/disk_writer.hpp"

#include <array>

namespace harlune {

inline constexpr std::array<Named<TextForm>, 3> text_forms = {{
    {TextForm::by_mark, "by_mark", "the form that its mark tells"},
    {TextForm::unicode, "unicode", "the Unicode form"},
    {TextForm::plain, "plain", "plain PC text"},
}};

inline constexpr std::array<Named<DiskLayout>, 3> disk_layouts = {{
    {DiskLayout::dos20s, "dos20s", "Atari DOS 2.0S, single density"},
    {DiskLayout::dos25, "dos25", "Atari DOS 2.5, enhanced density"},
    {DiskLayout::mydos, "mydos", "MyDOS, double density"},
}};

inline constexpr std::array<Named<DiskContainer>, 2> disk_containers = {{
    {DiskContainer::atr, "atr", "ATR, which emulators open"},
    {DiskContainer::xfd, "xfd", "XFD, the sectors alone"},
}};

// The dialects that the lister is asked for; each one's words are dialect_name's.
inline constexpr std::array<Named<BasicDialect>, 3> basic_dialects = {{
    {BasicDialect::decide, "decide", ""},
    {BasicDialect::atari, "atari", ""},
    {BasicDialect::turbo, "turbo", ""},
}};

// What is written of a file (download_names.hpp).
inline constexpr std::array<Named<Written>, 5> written_forms = {{
    {Written::as_it_is, "as_it_is", "as it is"},
    {Written::converted, "converted", "converted for a PC"},
    {Written::unicode, "unicode", "in the Unicode form"},
    {Written::listing, "listing", "listed"},
    {Written::atascii, "atascii", "in ATASCII, for the Atari"},
}};

constexpr const auto& table_of(BasicDialect /*unused*/) noexcept
{
    return basic_dialects;
}
constexpr const auto& table_of(Written /*unused*/) noexcept
{
    return written_forms;
}
constexpr const auto& table_of(TextForm /*unused*/) noexcept
{
    return text_forms;
}
constexpr const auto& table_of(DiskLayout /*unused*/) noexcept
{
    return disk_layouts;
}
constexpr const auto& table_of(DiskContainer /*unused*/) noexcept
{
    return disk_containers;
}

} // namespace harlune
