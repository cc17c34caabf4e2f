// The file system of SpartaDOS 1.1, 2.x and 3.x, SpartaDOS X and BW-DOS: a table in boot sector
// 1, and every file and directory a chain of sector maps that list its data sectors.

#pragma once

#include "disk/sectors.hpp"
#include "disk_model.hpp"

namespace harlune {

// Whether boot sector 1 holds SpartaDOS's table: its sector size as the image's, its main
// directory on the disk. The one test that tells a SpartaDOS disk from a DOS 2 one.
bool is_spartados(const Disk& disk);

// The disk's directories and files: its file_system, entries and damage, or its error. Takes a
// disk for which is_spartados holds.
DiskImage read_spartados(const Disk& disk);

} // namespace harlune
