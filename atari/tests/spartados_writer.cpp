// Writes SpartaDOS disk images for the tests (spartados_writer.hpp).

#include "spartados_writer.hpp"
#include "test_bytes.hpp"

#include <algorithm>
#include <stdexcept>

namespace harlune::test {
namespace {

constexpr std::size_t entry_size = 23;
constexpr std::size_t boot_size = 128;
constexpr std::size_t directory_sectors = 8;

unsigned char size_code(std::size_t sector_size)
{
    return sector_size == 128 ? 0x80 : sector_size == 256 ? 0x00 : 0x01;
}

} // namespace

SpartaWriter::SpartaWriter(std::size_t size, std::size_t sector_count, unsigned version)
    : sector_size(size),
      sectors(sector_count + 1, std::vector<unsigned char>(size))
{
    const std::size_t bitmaps = (sector_count + 1 + 8 * size - 1) / (8 * size);
    next_free = 4 + bitmaps;
    std::span<unsigned char> boot = sector(1);
    boot[1] = 3;
    boot[6] = 0x4C; // a jump to $3080
    boot[7] = 0x80;
    put_word(boot, 11, sector_count);
    boot[15] = static_cast<unsigned char>(bitmaps);
    put_word(boot, 16, 4);
    std::fill(boot.begin() + 22, boot.begin() + 30, ' ');
    boot[31] = size_code(size);
    boot[32] = static_cast<unsigned char>(version);
    main_directory = new_directory(0, "MAIN", directory_sectors);
    flush(main_directory);
    put_word(boot, 9, main_directory);
}

std::size_t SpartaWriter::allocate()
{
    if (next_free >= sectors.size()) {
        throw std::length_error("the test disk is full");
    }
    return next_free++;
}

void SpartaWriter::set_word(std::size_t n, std::size_t at, std::size_t value)
{
    put_word(sector(n), at, value);
}

std::size_t SpartaWriter::new_directory(std::size_t parent, std::string_view name, std::size_t data_sectors)
{
    const std::size_t map = allocate();
    Directory directory;
    directory.parent = parent;
    directory.entry_at = parent == 0 ? 0 : directories.at(parent).bytes.size();
    for (std::size_t i = 0; i < data_sectors; ++i) {
        directory.data.push_back(allocate());
        put_word(sector(map), 4 + 2 * i, directory.data.back());
    }
    directory.bytes.resize(entry_size);
    directory.bytes[0] = 0x28;
    put_word(directory.bytes, 1, parent);
    put_three_bytes(directory.bytes, 3, entry_size);
    put_padded_name(directory.bytes, 6, name);
    std::fill(directory.bytes.begin() + 14, directory.bytes.end(), 0);
    directories[map] = std::move(directory);
    return map;
}

void SpartaWriter::add_entry(
    std::size_t key, unsigned status, std::size_t map, std::size_t size, std::string_view name, Stamp stamp)
{
    Directory& directory = directories.at(key);
    std::vector<unsigned char> entry(entry_size);
    entry[0] = static_cast<unsigned char>(status);
    put_word(entry, 1, map);
    put_three_bytes(entry, 3, size);
    put_padded_name(entry, 6, name);
    std::copy(stamp.begin(), stamp.end(), entry.begin() + 17);
    directory.bytes.insert(directory.bytes.end(), entry.begin(), entry.end());
    put_three_bytes(directory.bytes, 3, directory.bytes.size());
    flush(key);
}

void SpartaWriter::flush(std::size_t key)
{
    Directory& directory = directories.at(key);
    if (directory.bytes.size() > directory.data.size() * sector_size) {
        throw std::length_error("the test directory is full");
    }
    for (std::size_t at = 0; at < directory.bytes.size(); ++at) {
        sector(directory.data[at / sector_size])[at % sector_size] = directory.bytes[at];
    }
    // The parent's entry keeps the directory's size; its own size, and so its parent's, stays.
    if (directory.parent != 0) {
        Directory& parent = directories.at(directory.parent);
        put_three_bytes(parent.bytes, directory.entry_at + 3, directory.bytes.size());
        const std::size_t at = directory.entry_at;
        for (std::size_t i = at; i < at + entry_size; ++i) {
            sector(parent.data[i / sector_size])[i % sector_size] = parent.bytes[i];
        }
    }
}

SpartaFile SpartaWriter::add_file(
    std::size_t directory, std::string_view name, std::span<const unsigned char> bytes, Stamp stamp, std::size_t size)
{
    const std::size_t per_map = (sector_size - 4) / 2;
    SpartaFile file;
    for (std::size_t at = 0; at < bytes.size() || file.maps.empty(); at += sector_size) {
        if (file.data.size() % per_map == 0) {
            const std::size_t map = allocate();
            if (!file.maps.empty()) {
                set_word(file.maps.back(), 0, map);
                set_word(map, 2, file.maps.back());
            }
            file.maps.push_back(map);
        }
        if (at >= bytes.size()) {
            break;
        }
        const std::size_t n = allocate();
        const auto chunk = bytes.subspan(at, std::min(sector_size, bytes.size() - at));
        std::copy(chunk.begin(), chunk.end(), sector(n).begin());
        set_word(file.maps.back(), 4 + 2 * (file.data.size() % per_map), n);
        file.data.push_back(n);
    }
    add_entry(
        directory, 0x08, file.maps.front(), size == static_cast<std::size_t>(-1) ? bytes.size() : size, name, stamp);
    return file;
}

std::size_t SpartaWriter::add_folder(
    std::size_t directory, std::string_view name, Stamp stamp, std::size_t data_sectors)
{
    const std::size_t map = new_directory(directory, name, data_sectors);
    add_entry(directory, 0x28, map, entry_size, name, stamp);
    flush(map);
    return map;
}

void SpartaWriter::add_deleted(std::size_t directory, std::string_view name)
{
    add_entry(directory, 0x10, 0, 0, name, {1, 1, 90, 0, 0, 0});
}

std::vector<unsigned char> SpartaWriter::atr(bool short_boot) const
{
    std::vector<unsigned char> data;
    for (std::size_t n = 1; n < sectors.size(); ++n) {
        const std::size_t size = n <= 3 && short_boot ? boot_size : sector_size;
        data.insert(data.end(), sectors[n].begin(), sectors[n].begin() + static_cast<std::ptrdiff_t>(size));
    }
    return joined({atr_header(data.size(), sector_size), data});
}

} // namespace harlune::test
