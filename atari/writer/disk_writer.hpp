// Makes Atari disk images from files, and adds files to an image that the reader opens whole, laid
// out as DOS 2.0S, DOS 2.5 and MyDOS lay them out: each file a chain of sectors, its entry in the
// directory, and the VTOC's map of free sectors and its counts. A made disk boots nothing: its boot
// sector only hands back to the computer.

#pragma once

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

// The image with the files added into its free sectors and top directory; every other byte stays
// as it was. Refused, with the reason, unless the image is a DOS 2.0S, DOS 2.5 or MyDOS disk laid
// out as those DOSes lay out a disk of its size, whose files are all whole and whose VTOC agrees
// with their chains.
WrittenImage add_files(std::span<const unsigned char> image, std::span<const FileToWrite> files);

} // namespace harlune
