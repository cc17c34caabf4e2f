// What the disk readers give back: the files and folders of an Atari disk, and what is wrong with
// the image. What a reader gives is bounded by the image's size: each sector is read into one
// entry at most, and each entry names its folder by index.

#pragma once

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

// Sectors of 128 bytes, 720 (single) or 1040 (enhanced); 720 of 256 (double); or another count or size.
enum class Density : unsigned char { none, single, enhanced, double_density, other };

// Why an image was not read: it is none, it is of a kind that is not read here, it is damaged, or
// it holds no DOS's files (a boot disk).
enum class ImageError : unsigned char { none, not_an_image, unsupported, damaged, no_dos };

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
    std::string error; // why the image cannot be read, in one line; empty when it was read
    std::string container; // "ATR", "XFD" or "DCM"
    // "Atari DOS 2 (2.0S or 2.5)", "Atari DOS 2.5", "DOS 2-compatible", "MyDOS", "SpartaDOS 2.x/3.x",
    // "BW-DOS", ...
    std::string file_system;
    std::string density; // "single density", "enhanced density", "double density" or "1440 sectors of 256 bytes"
    std::vector<DiskEntry> entries; // in the directory's order, the top folder first; deleted ones left out
    // What is wrong with the image as a whole, though its entries were read: a DCM archive that
    // stops early, a SpartaDOS main directory cut short. Empty when nothing is.
    std::string damage;
    // Sectors that a DOS 2 disk's VTOC marks free but that hold more than the zeros that formatting
    // leaves, and that no entry holds: a boot program's data or deleted files, which a file
    // written to the disk would overwrite.
    std::size_t free_sectors_in_use = 0;
};

// The entry's folders' names and its own, joined by '/': "GAMES/OLD/X.LST".
std::string path_of(std::span<const DiskEntry> entries, std::size_t index);

} // namespace harlune
