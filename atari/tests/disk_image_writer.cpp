// Writes DOS 2.0S, DOS 2.5 and MyDOS disk images for the tests (disk_image_writer.hpp).

#include "disk_image_writer.hpp"
#include "test_bytes.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace harlune::test {
namespace {

constexpr std::size_t vtoc = 360;
constexpr std::size_t directory_end = 368;
constexpr std::size_t boot_size = 128;
constexpr std::size_t second_vtoc = 1024;
constexpr std::size_t enhanced = 1040;

// DOS 2's map, a bit for each sector from 0 in the VTOC from its byte 10, fits one sector on these
// disks; on MyDOS's larger ones it takes more, which the tests' disks do without.
bool has_map(const DiskFormat& format)
{
    return format.vtoc_code == 2;
}

// DOS 2 never gives a file sector 720 of a 128-byte disk, nor DOS 2.5 its second VTOC, 1024, nor
// a sector that its 10-bit links cannot reach.
bool is_reserved(const DiskFormat& format, std::size_t n)
{
    return n < 4 || (n >= vtoc && n <= directory_end) || (format.sector_size == 128 && (n == 720 || n == 1024))
        || (!format.long_links && n > 1023);
}

} // namespace

DiskWriter::DiskWriter(const DiskFormat& disk_format)
    : format(disk_format),
      sectors(disk_format.sector_count + 1, std::vector<unsigned char>(disk_format.sector_size))
{
    std::size_t usable = 0;
    for (std::size_t n = 1; n <= format.sector_count; ++n) {
        usable += is_reserved(format, n) ? 0U : 1U;
    }
    if (format.atari_boot) {
        // No flags, three boot sectors, loaded at $0700 and started at $1540.
        constexpr std::array<unsigned char, 6> boot = {0x00, 0x03, 0x00, 0x07, 0x40, 0x15};
        std::copy(boot.begin(), boot.end(), sectors[1].begin());
    }
    sectors[vtoc][0] = static_cast<unsigned char>(format.vtoc_code);
    put_word(sectors[vtoc], 1, usable);
    put_word(sectors[vtoc], 3, usable);
    if (has_map(format)) {
        for (std::size_t n = 1; n <= format.sector_count; ++n) {
            if (!is_reserved(format, n)) {
                set_free(n, true);
            }
        }
        if (format.sector_count == enhanced) {
            put_word(sectors[vtoc], 3, 707);
            put_word(sectors[second_vtoc], 122, usable - 707);
        }
    }
}

void DiskWriter::set_free(std::size_t n, bool free)
{
    // DOS 2.5's second VTOC maps 720-1023 from its byte 84, and repeats the first's map of 48-719
    // in its bytes 0-83.
    const unsigned mask = 0x80U >> (n % 8);
    const auto set = [&](unsigned char& byte) { byte = static_cast<unsigned char>(free ? byte | mask : byte & ~mask); };
    if (format.sector_count == enhanced && n >= 720) {
        set(sectors[second_vtoc][84 + (n - 720) / 8]);
        return;
    }
    set(sectors[vtoc][10 + n / 8]);
    if (format.sector_count == enhanced && n >= 48) {
        set(sectors[second_vtoc][(n - 48) / 8]);
    }
}

std::size_t DiskWriter::allocate(std::size_t count)
{
    for (;; ++next_free) {
        if (next_free + count - 1 > format.sector_count) {
            throw std::length_error("the disk is full");
        }
        bool free = true;
        for (std::size_t n = next_free; n < next_free + count; ++n) {
            free = free && !is_reserved(format, n);
        }
        if (free) {
            next_free += count;
            for (std::size_t n = next_free - count; n < next_free; ++n) {
                take(n);
            }
            return next_free - count;
        }
    }
}

void DiskWriter::take(std::size_t n)
{
    // The second VTOC counts the free sectors from 720; the first, the others.
    const bool second = format.sector_count == enhanced && n >= 720;
    const std::span<unsigned char> counted = second ? std::span(sectors[second_vtoc]).subspan(122) : sectors[vtoc];
    const std::size_t at = second ? 0 : 3;
    put_word(counted, at, (counted[at] | static_cast<std::size_t>(counted[at + 1]) << 8U) - 1);
    if (has_map(format)) {
        set_free(n, false);
    }
}

std::span<unsigned char> DiskWriter::new_entry(std::size_t directory, unsigned flags, std::string_view name)
{
    const std::size_t index = next_entry[directory]++;
    if (index >= 64) {
        throw std::length_error("the directory is full");
    }
    const std::span<unsigned char> entry = std::span(sectors.at(directory + index / 8)).subspan(index % 8 * 16, 16);
    entry[0] = static_cast<unsigned char>(flags);
    put_padded_name(entry, 5, name);
    return entry;
}

std::vector<std::size_t> DiskWriter::add_file(
    std::size_t directory, std::string_view name, std::span<const unsigned char> bytes)
{
    const std::size_t file_number = next_entry[directory];
    const std::span<unsigned char> entry = new_entry(directory, format.long_links ? 0x46 : 0x42, name);
    const std::size_t room = format.sector_size - 3;
    const std::size_t count = std::max<std::size_t>(1, (bytes.size() + room - 1) / room);
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < count; ++i) {
        chain.push_back(allocate(1));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<unsigned char> data = sectors[chain[i]];
        const std::span<const unsigned char> part = bytes.subspan(i * room, std::min(room, bytes.size() - i * room));
        std::copy(part.begin(), part.end(), data.begin());
        const std::size_t next = i + 1 < count ? chain[i + 1] : 0;
        data[room] = static_cast<unsigned char>(format.long_links ? next >> 8U : file_number << 2U | next >> 8U);
        data[room + 1] = static_cast<unsigned char>(next & 0xFFU);
        data[room + 2] = static_cast<unsigned char>(part.size());
    }
    put_word(entry, 1, count);
    put_word(entry, 3, chain[0]);
    return chain;
}

std::size_t DiskWriter::add_folder(std::size_t directory, std::string_view name)
{
    const std::span<unsigned char> entry = new_entry(directory, 0x10, name);
    const std::size_t start = allocate(8);
    put_word(entry, 1, 8);
    put_word(entry, 3, start);
    return start;
}

void DiskWriter::add_deleted(std::size_t directory, std::string_view name)
{
    const std::span<unsigned char> entry = new_entry(directory, 0x80, name);
    put_word(entry, 1, 1);
    put_word(entry, 3, 4);
}

void DiskWriter::link(std::size_t sector, std::size_t next)
{
    const std::span<unsigned char> bytes = sectors.at(sector);
    const std::size_t tail = bytes.size() - 3;
    bytes[tail] = static_cast<unsigned char>(format.long_links ? next >> 8U : (bytes[tail] & 0xFCU) | next >> 8U);
    bytes[tail + 1] = static_cast<unsigned char>(next & 0xFFU);
}

std::vector<unsigned char> DiskWriter::xfd(bool padded_boot) const
{
    std::vector<unsigned char> image;
    for (std::size_t n = 1; n <= format.sector_count; ++n) {
        const std::size_t size = n <= 3 && !padded_boot ? boot_size : format.sector_size;
        image.insert(image.end(), sectors[n].begin(), sectors[n].begin() + static_cast<std::ptrdiff_t>(size));
    }
    return image;
}

std::vector<unsigned char> DiskWriter::atr() const
{
    const std::vector<unsigned char> data = xfd();
    return joined({atr_header(data.size(), format.sector_size), data});
}

} // namespace harlune::test
