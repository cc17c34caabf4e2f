// Reads the files of an Atari disk image (.ATR, raw .XFD, or a DiskComm .DCM archive of one) made
// by Atari DOS 2.0S, DOS 2.5, MyDOS, SpartaDOS or BW-DOS. Whatever the bytes, it reads only inside
// the image and always ends.

#pragma once

#include "disk_model.hpp"

#include <span>

namespace harlune {

DiskImage read_disk_image(std::span<const unsigned char> image);

} // namespace harlune
