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

DiskImage unreadable(ImageError refusal, std::string error)
{
    DiskImage image;
    image.refusal = refusal;
    image.error = std::move(error);
    return image;
}

// The disk's file system: SpartaDOS when its boot sector says so, else DOS 2 or MyDOS.
DiskImage read_file_system(const Disk& disk)
{
    const bool spartados = is_spartados(disk);
    if (!spartados && disk.sector_size > 256) {
        return unreadable(ImageError::unsupported,
            "not a SpartaDOS disk, and DOS 2 and MyDOS write no sectors of " + to_decimal(disk.sector_size) + " bytes");
    }
    DiskImage read = spartados ? read_spartados(disk) : read_dos2(disk);
    if (read.error.empty()) {
        read.density = density_of(disk);
        read.sector_count = disk.sector_count;
        read.sector_size = disk.sector_size;
    }
    return read;
}

} // namespace

DiskImage read_disk_image(std::span<const unsigned char> image)
{
    if (looks_like_dcm(image)) {
        const UnpackedDcm unpacked = unpack_dcm(image);
        if (unpacked.sectors_decoded == 0) {
            DiskImage none = unreadable(
                ImageError::damaged, unpacked.damage.empty() ? "the DCM archive holds no sectors" : unpacked.damage);
            none.container = Container::dcm;
            return none;
        }
        const Disk disk = disk_of_size(Bytes(unpacked.sectors), unpacked.sector_size, unpacked.sectors.size());
        DiskImage read = read_file_system(disk);
        read.container = Container::dcm;
        // A SpartaDOS disk that was read gives its main directory's damage in place of the archive's.
        if (!is_spartados(disk) || !read.error.empty()) {
            read.damage = unpacked.damage;
        }
        return read;
    }
    const FoundSectors<const unsigned char> found = find_sectors(image);
    DiskImage read = found.error.empty() ? read_file_system(found.disk) : unreadable(found.refusal, found.error);
    read.container = found.container;
    return read;
}

} // namespace harlune
