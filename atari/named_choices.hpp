// The choices that a front end passes to the library, named as named.hpp names what it shows: the
// form of a PC's text, and the layout and container of a disk to make.

#pragma once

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
