#include "disk/read.hpp"
#include "archive/dcm.hpp"
#include "bytes.hpp"
#include "digits.hpp"
#include "disk/dos2.hpp"
#include "disk/sectors.hpp"
#include "disk/spartados.hpp"

#include <utility>

namespace harlune {
namespace {

DiskImage unreadable(std::string error)
{
    DiskImage image;
    image.error = std::move(error);
    return image;
}

// A message's words as a sentence of their own, its first letter capital.
std::string sentence(std::string words)
{
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z') {
        words[0] = static_cast<char>(words[0] - 'a' + 'A');
    }
    return words;
}

// The disk's file system: SpartaDOS when its boot sector says so, else DOS 2 or MyDOS.
DiskImage read_file_system(const Disk& disk)
{
    const bool spartados = is_spartados(disk);
    if (!spartados && disk.sector_size > 256) {
        return unreadable(
            "not a SpartaDOS disk, and DOS 2 and MyDOS write no sectors of " + to_decimal(disk.sector_size) + " bytes");
    }
    DiskImage read = spartados ? read_spartados(disk) : read_dos2(disk);
    if (read.error.empty()) {
        read.density = density_of(disk);
    }
    return read;
}

} // namespace

DiskImage read_disk_image(std::span<const unsigned char> image)
{
    if (looks_like_dcm(image)) {
        const UnpackedDcm unpacked = unpack_dcm(image);
        if (unpacked.sectors_decoded == 0) {
            DiskImage none = unreadable(unpacked.damage.empty() ? "the DCM archive holds no sectors" : unpacked.damage);
            none.container = "DCM";
            return none;
        }
        // The sectors after a damaged archive's last are missing, as in an image cut short.
        const Disk disk
            = disk_of_size(Bytes(unpacked.sectors), unpacked.sector_size, unpacked.sector_count * unpacked.sector_size);
        DiskImage read = read_file_system(disk);
        read.container = "DCM";
        if (unpacked.damage.empty()) {
            return read;
        }
        // What the damage left is not named for what it is not: a boot disk, say, whose directory
        // was lost with the archive's end.
        if (!read.error.empty()) {
            DiskImage damaged
                = unreadable(unpacked.damage + ". What was unpacked holds no disk directory that can be read");
            damaged.container = "DCM";
            return damaged;
        }
        read.damage = read.damage.empty() ? unpacked.damage : unpacked.damage + ". " + sentence(read.damage);
        return read;
    }
    const FoundSectors<const unsigned char> found = find_sectors(image);
    DiskImage read = found.error.empty() ? read_file_system(found.disk) : unreadable(found.error);
    read.container = found.container;
    return read;
}

} // namespace harlune
