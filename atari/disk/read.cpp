#include "disk/read.hpp"
#include "archive/dcm.hpp"
#include "digits.hpp"
#include "disk/dos2.hpp"
#include "disk/sectors.hpp"
#include "disk/spartados.hpp"

namespace harlune {
namespace {

// The disk's file system: SpartaDOS when its boot sector says so, else DOS 2 or MyDOS.
void read_file_system(const Disk& disk, DiskImage& result)
{
    if (is_spartados(disk)) {
        read_spartados(disk, result);
    } else if (disk.sector_size > 256) {
        result.error = "not a SpartaDOS disk, and DOS 2 and MyDOS write no sectors of " + to_decimal(disk.sector_size)
            + " bytes";
    } else {
        read_dos2(disk, result);
    }
    if (result.error.empty()) {
        result.density = density_of(disk);
    }
}

} // namespace

DiskImage read_disk_image(std::span<const unsigned char> image)
{
    DiskImage result;
    if (looks_like_dcm(image)) {
        result.container = "DCM";
        const UnpackedDcm unpacked = unpack_dcm(image);
        if (unpacked.sectors_decoded == 0) {
            result.error = unpacked.damage.empty() ? "the DCM archive holds no sectors" : unpacked.damage;
            return result;
        }
        result.damage = unpacked.damage;
        read_file_system(disk_of_size(unpacked.sectors, unpacked.sector_size, unpacked.sectors.size()), result);
        return result;
    }
    Disk disk;
    result.error = find_sectors(image, disk, result.container);
    if (result.error.empty()) {
        read_file_system(disk, result);
    }
    return result;
}

} // namespace harlune
