#include "disk/sectors.hpp"
#include "bytes.hpp"
#include "digits.hpp"

#include <algorithm>

namespace harlune {
namespace {

// Sectors are numbered in 16 bits.
constexpr std::size_t most_sectors = 65535;

} // namespace

template <typename Byte>
BasicDisk<Byte> disk_of_size(std::span<Byte> data, std::size_t sector_size, std::size_t size)
{
    BasicDisk<Byte> disk{data, sector_size, 0, sector_size};
    if (sector_size == boot_sector_size || size % sector_size == 0) {
        disk.sector_count = size / sector_size;
    } else {
        disk.boot_slot = boot_sector_size;
        disk.sector_count = size < boot_sectors * boot_sector_size
            ? size / boot_sector_size
            : boot_sectors + (size - boot_sectors * boot_sector_size) / sector_size;
    }
    disk.sector_count = std::min(disk.sector_count, most_sectors);
    return disk;
}

template <typename Byte>
std::span<Byte> BasicDisk<Byte>::sector(std::size_t n) const
{
    const std::size_t at
        = n <= boot_sectors ? (n - 1) * boot_slot : boot_sectors * boot_slot + (n - 1 - boot_sectors) * sector_size;
    const std::size_t size = n <= boot_sectors ? boot_sector_size : sector_size;
    if (at > data.size() || data.size() - at < size) {
        return data.first(0);
    }
    return data.subspan(at, size);
}

template <typename Byte>
FoundSectors<Byte> find_sectors(std::span<Byte> image)
{
    if (image.size() >= atr_signature.size() && std::equal(atr_signature.begin(), atr_signature.end(), image.begin())) {
        if (image.size() < atr_header) {
            return {{}, Container::atr, ImageError::damaged, "the ATR header is cut short"};
        }
        const Bytes header = image.first(atr_header);
        const std::size_t size = (word(header, 2) | std::size_t{header[6]} << 16U) * 16;
        const std::size_t sector_size = word(header, 4);
        if (sector_size != 128 && sector_size != 256 && sector_size != 512) {
            return {{}, Container::atr, ImageError::unsupported,
                "the ATR header gives sectors of " + to_decimal(sector_size)
                    + " bytes: no Atari DOS reads sectors other than 128, 256 or 512 bytes"};
        }
        return {disk_of_size(image.subspan(atr_header), sector_size, size), Container::atr, ImageError::none, ""};
    }
    constexpr std::size_t single_density = std::size_t{720} * 128;
    constexpr std::size_t enhanced_density = std::size_t{1040} * 128;
    constexpr std::size_t double_density = std::size_t{3} * 128 + std::size_t{717} * 256;
    constexpr std::size_t double_density_padded = std::size_t{720} * 256;
    switch (image.size()) {
    case single_density:
    case enhanced_density: return {disk_of_size(image, 128, image.size()), Container::xfd, ImageError::none, ""};
    case double_density:
    case double_density_padded: return {disk_of_size(image, 256, image.size()), Container::xfd, ImageError::none, ""};
    default:
        return {{}, Container::none, ImageError::not_an_image,
            "neither an ATR image nor an XFD image (an XFD image is 92160, 133120, 183936 or 184320 bytes)"};
    }
}

template struct BasicDisk<const unsigned char>;
template struct BasicDisk<unsigned char>;
template Disk disk_of_size(std::span<const unsigned char> data, std::size_t sector_size, std::size_t size);
template FoundSectors<const unsigned char> find_sectors(std::span<const unsigned char> image);
template FoundSectors<unsigned char> find_sectors(std::span<unsigned char> image);

Density density_of(const Disk& disk)
{
    if (disk.sector_size == 128 && disk.sector_count == 720) {
        return Density::single;
    }
    if (disk.sector_size == 128 && disk.sector_count == 1040) {
        return Density::enhanced;
    }
    if (disk.sector_size == 256 && disk.sector_count == 720) {
        return Density::double_density;
    }
    return Density::other;
}

} // namespace harlune
