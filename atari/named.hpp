// The one table of each of the library's enumerations that a front end shows or passes on: each
// value's id, by which the page's module and the command line name it (the enumerator's own name),
// and its words for a person. The page reads these tables from its module, so that no name is
// spelt twice.

#pragma once

#include "disk_model.hpp"
#include "file_kind.hpp"
#include "text/pc_text.hpp"
#include "writer/disk_writer.hpp"

#include <algorithm>
#include <array>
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

inline constexpr std::array<Named<FileKind>, 6> file_kinds = {{
    {FileKind::image, "image", "disk image",
        "A disk image inside this one: download it as it is and open it on its own."},
    {FileKind::saved, "saved", "SAVEd BASIC program",
        "A BASIC program as SAVE stores it, of which nothing could be listed here: LOAD it on an Atari or an "
        "emulator, LIST it to a file, and convert that file."},
    {FileKind::binary, "binary", "machine-language program",
        "Not text but a machine-language program (a binary load file): run it on an Atari or an emulator. "
        "Converted, it gives no readable text."},
    {FileKind::text, "text", "Atari text"},
    {FileKind::pc, "pc", "text for a PC", "Text for a PC already: download it as it is."},
    {FileKind::data, "data", "data, not text",
        "Not text but data, such as a DOS, a font or a picture: download it as it is. Converted, it gives no "
        "readable text."},
}};

inline constexpr std::array<Named<Container>, 4> containers = {{
    {Container::none, "none", "no disk image"},
    {Container::atr, "atr", "ATR"},
    {Container::xfd, "xfd", "XFD"},
    {Container::dcm, "dcm", "DCM"},
}};

inline constexpr std::array<Named<FileSystem>, 11> file_systems = {{
    {FileSystem::none, "none", "no file system"},
    {FileSystem::atari_dos_2, "atari_dos_2", "Atari DOS 2 (2.0S or 2.5)"},
    {FileSystem::atari_dos_25, "atari_dos_25", "Atari DOS 2.5"},
    {FileSystem::dos2_compatible, "dos2_compatible", "DOS 2-compatible"},
    {FileSystem::mydos, "mydos", "MyDOS"},
    {FileSystem::spartados_11, "spartados_11", "SpartaDOS 1.1"},
    {FileSystem::spartados_2_3, "spartados_2_3", "SpartaDOS 2.x/3.x"},
    {FileSystem::spartados_21, "spartados_21", "SpartaDOS (version $21)"},
    {FileSystem::spartados_x, "spartados_x", "SpartaDOS X"},
    {FileSystem::spartados_other, "spartados_other", "SpartaDOS (a version byte not seen before)"},
    {FileSystem::bw_dos, "bw_dos", "BW-DOS"},
}};

inline constexpr std::array<Named<Density>, 5> densities = {{
    {Density::none, "none", ""},
    {Density::single, "single", "single density"},
    {Density::enhanced, "enhanced", "enhanced density"},
    {Density::double_density, "double_density", "double density"},
    {Density::other, "other", "sectors of another count or size"},
}};

// Why an image was not read, and what a person can do about it.
inline constexpr std::array<Named<ImageError>, 5> image_errors = {{
    {ImageError::none, "none", ""},
    {ImageError::not_an_image, "not_an_image", "Not a disk image that the page knows",
        "If it is one, it may be of a format that only an emulator opens."},
    {ImageError::unsupported, "unsupported", "A disk image that the page does not read", "Open it in an emulator."},
    {ImageError::damaged, "damaged", "A damaged disk image",
        "Make the image again from the disk, or from another copy, if you can."},
    {ImageError::no_dos, "no_dos", "A disk with no DOS files on it",
        "Boot it in an emulator: what it holds is a program that starts by itself."},
}};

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

// The table of an enumeration, found by its type.
constexpr const auto& table_of(FileKind /*unused*/) noexcept
{
    return file_kinds;
}
constexpr const auto& table_of(Container /*unused*/) noexcept
{
    return containers;
}
constexpr const auto& table_of(FileSystem /*unused*/) noexcept
{
    return file_systems;
}
constexpr const auto& table_of(Density /*unused*/) noexcept
{
    return densities;
}
constexpr const auto& table_of(ImageError /*unused*/) noexcept
{
    return image_errors;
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
