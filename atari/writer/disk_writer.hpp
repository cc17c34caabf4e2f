// Makes Atari disk images from files, and adds files to an image that the reader opens whole, laid
// out as DOS 2.0S, DOS 2.5 and MyDOS lay them out: each file a chain of sectors, its entry in the
// directory, and the VTOC's map of free sectors and its counts. A made disk boots nothing: its boot
// sector only hands back to the computer.

#pragma once

#include "disk_model.hpp"

#include <span>
#include <string>
#include <vector>

namespace harlune {

// DOS 2.0S single density (720 sectors of 128 bytes), DOS 2.5 enhanced density (1040 of 128) or
// MyDOS double density (720 of 256).
enum class DiskLayout { dos20s, dos25, mydos };
enum class DiskContainer { atr, xfd };

struct FileToWrite {
    std::string name; // a DOS name, as dos_names proposes: "GAME.BAS"
    std::span<const unsigned char>
        bytes; // as they go onto the disk: text already in ATASCII where the caller wants it so
};

struct WrittenImage {
    std::string error; // why nothing was made, in one sentence that says what to do; empty when made
    std::vector<unsigned char> image;
};

WrittenImage make_disk(std::span<const FileToWrite> files, DiskLayout layout, DiskContainer container);

// Why no file can be added to an image, for front ends to tell apart without reading the words.
enum class AddRefusal {
    none, // files can be added
    unreadable, // the reader cannot read the image
    dcm, // a DiskComm archive, a disk packed
    spartados, // SpartaDOS or BW-DOS
    boot_disk, // no file, but a program in sectors outside the directory
    cut, // the image ends before the disk's last sector
    damaged, // a file or a folder on it is damaged
    layout, // not laid out as DOS 2.0S, DOS 2.5 or MyDOS lay out a disk of its size
    vtoc, // the VTOC disagrees with the files, or with itself
    full, // no free sector, or no entry of the directory, is left
};

struct AddAnswer {
    AddRefusal refusal = AddRefusal::none;
    std::string reason; // one sentence that says what to do; empty when files can be added
    // Where files can be added but some sectors that the VTOC calls free hold data, which adding
    // leaves alone: a sentence to show before adding. Empty otherwise.
    std::string warning;
};

// Whether files can be added to the image, which the reader read as `read`: cheap beside reading
// it, so that front ends can ask for every image they read. The DOS's rules are add_files's: an
// image of DOS 2.0S, DOS 2.5 or MyDOS laid out as those DOSes lay out a disk of its size, whose
// files are all whole and whose VTOC agrees with their chains.
AddAnswer why_cannot_add(std::span<const unsigned char> image, const DiskImage& read);

// The image with the files added into its empty free sectors and its top directory; every other
// byte stays as it was. Refused, with why_cannot_add's reason, where it refuses, and where the
// files' names or sizes do not fit.
WrittenImage add_files(std::span<const unsigned char> image, std::span<const FileToWrite> files);

} // namespace harlune
