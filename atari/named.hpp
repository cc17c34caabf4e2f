// The one table of each of the disk model's enumerations that a front end shows (named_table.hpp);
// the kinds' is in file_kind.hpp, and the choices that a front end passes in are named likewise in
// named_choices.hpp. The page reads these tables from its module, so that no name is spelt twice.

#pragma once

#include "disk_model.hpp"
#include "named_table.hpp"

#include <array>

namespace harlune {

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
    {ImageError::no_dos, "no_dos", "A disk image of no DOS's files", "If it boots, boot it in an emulator."},
}};

// The table of an enumeration, found by its type.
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

} // namespace harlune
