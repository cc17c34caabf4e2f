// The file system of Atari DOS 2.0S, DOS 2.5 and MyDOS: a VTOC in sector 360, a directory of 64
// entries in sectors 361-368, and each file a chain of sectors.

#pragma once

#include "disk/sectors.hpp"
#include "disk_model.hpp"

namespace harlune {

// The disk's directories and files: its file_system and entries, or its error.
DiskImage read_dos2(const Disk& disk);

} // namespace harlune
