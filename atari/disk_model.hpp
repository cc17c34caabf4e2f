// What the disk readers give back: the files and folders of an Atari disk, and what is wrong with
// the image. What a reader gives is bounded by the image's size: each sector is read into one
// entry at most, and each entry names its folder by index.

#pragma once

#include "named_table.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace harlune {

// What holds the disk's sectors: an .ATR image (a header, then the sectors), an .XFD image (the
// sectors alone) or a DiskComm .DCM archive.
enum class Container : unsigned char { none, atr, xfd, dcm };

// The DOS that wrote the disk, as far as the disk tells (docs/design.md, "Disk images").
enum class FileSystem : unsigned char {
    none,
    atari_dos_2, // 2.0S or 2.5, which write single density alike
    atari_dos_25,
    dos2_compatible, // DOS XL, OS/A+, BiboDOS and other clones
    mydos,
    spartados_11,
    spartados_2_3,
    spartados_21, // version $21 on sectors of 128 or 256 bytes: SpartaDOS X's format, or BW-DOS
    spartados_x,
    spartados_other, // a version byte not seen before, on a disk laid out as SpartaDOS lays one out
    bw_dos,
};

// SpartaDOS and BW-DOS, which keep their files otherwise than DOS 2 and MyDOS.
constexpr bool is_spartados_family(FileSystem file_system) noexcept
{
    switch (file_system) {
    case FileSystem::spartados_11:
    case FileSystem::spartados_2_3:
    case FileSystem::spartados_21:
    case FileSystem::spartados_x:
    case FileSystem::spartados_other:
    case FileSystem::bw_dos: return true;
    default: return false;
    }
}

// Sectors of 128 bytes, 720 (single) or 1040 (enhanced); 720 of 256 (double); or another count or size.
enum class Density : unsigned char { none, single, enhanced, double_density, other };

// Why an image was not read: it is none, it is of a kind that is not read here, it is damaged, or
// it holds no DOS's files (a boot disk).
enum class ImageError : unsigned char { none, not_an_image, unsupported, damaged, no_dos };

// Each enumeration's ids and words (named_table.hpp), which the front ends show.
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

// The folder of an entry at the top of the disk.
inline constexpr std::size_t top_folder = static_cast<std::size_t>(-1);

// What a DOS 2 entry is when it holds no file to copy: a line of a banner drawn in the directory,
// or any other entry that holds no sector at all, or what a write that never finished left, still
// marked open for output and counting no sector, which is not the file whose name it may share.
enum class EntryRole : unsigned char { file_or_folder, banner, unfinished_write };

// A file or a folder. A folder comes before the entries inside it, which give its index.
struct DiskEntry {
    std::size_t folder = top_folder; // the index of the folder entry that it is in, or top_folder
    // As DOS stored it, in ATASCII, graphics and inverse video kept, without the blanks that pad it:
    // "GAME.LST"; may be empty
    std::string name;
    bool is_folder = false;
    std::string modified; // "1993-05-17 14:02" where the file system keeps it; else ""
    std::vector<unsigned char> bytes; // what could be read; empty for a folder
    std::string damage; // what is wrong, in plain words; empty when the entry is whole
    EntryRole role = EntryRole::file_or_folder;
};

struct DiskImage {
    ImageError refusal = ImageError::none; // why the image was not read; none when it was
    std::string error; // the refusal in the reader's words, in one line; empty when it was read
    Container container = Container::none;
    FileSystem file_system = FileSystem::none;
    Density density = Density::none;
    std::size_t sector_count = 0; // of the disk as its container gives it
    std::size_t sector_size = 0; // bytes, but the boot sectors of double density, which are 128
    std::vector<DiskEntry> entries; // in the directory's order, the top folder first; deleted ones left out
    // What is wrong with the image as a whole, though its entries were read: a DCM archive that
    // stops early, a SpartaDOS main directory cut short. Empty when nothing is.
    std::string damage;
    // Sectors that a DOS 2 disk's VTOC marks free but that hold more than the zeros that formatting
    // leaves, and that no entry holds: a boot program's data or deleted files, which a file
    // written to the disk would overwrite.
    std::size_t free_sectors_in_use = 0;
};

// An image's density in words: "single density", or for another one "1440 sectors of 256 bytes".
std::string density_shown(const DiskImage& image);

// The entry's folders' names and its own, joined by '/': "GAMES/OLD/X.LST".
std::string path_of(std::span<const DiskEntry> entries, std::size_t index);

} // namespace harlune
