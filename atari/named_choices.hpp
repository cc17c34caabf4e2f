// The choices that a front end passes to the library, and the answers of the wings, named as
// disk_model.hpp and file_kind.hpp name what they show: the form of a PC's text and what its mark tells, the layout and
// container of a disk to make, a listing's dialect, what of a file is written, an entry's role.

#pragma once

#include "basic/listing.hpp"
#include "download_names.hpp"
#include "named_table.hpp"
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
    {DiskLayout::dos2, "dos2", "Atari DOS 2.0S, single density"},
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

inline constexpr std::array<Named<MarkTells>, 3> mark_answers = {{
    {MarkTells::unicode, "unicode", "the Unicode form"},
    {MarkTells::plain, "plain", "plain PC text"},
    {MarkTells::ask, "ask", "either form: the person is asked which",
        "Which form is this text? It does not start with the Unicode form's {ATASCII} line, and the two forms read "
        "it differently."},
}};

inline constexpr std::array<Named<EntryRole>, 3> entry_roles = {{
    {EntryRole::file_or_folder, "file_or_folder", "a file or a folder"},
    {EntryRole::banner, "banner", "a line of the directory's banner"},
    {EntryRole::unfinished_write, "unfinished_write", "what a write that never finished left"},
}};

constexpr const auto& table_of(MarkTells /*unused*/) noexcept
{
    return mark_answers;
}
constexpr const auto& table_of(EntryRole /*unused*/) noexcept
{
    return entry_roles;
}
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
