// Writes SpartaDOS disk images for the tests, as SpartaDOS lays them out: boot sector 1's table,
// and each directory and file a chain of sector maps that list its data sectors. It writes no
// bitmap, so its images are for reading, not for a DOS to write to.

#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <span>
#include <string_view>
#include <vector>

namespace harlune::test {

// Day, month, two-digit year, hours, minutes, seconds, as a directory entry keeps them.
using Stamp = std::array<unsigned char, 6>;

// Where a file's sectors went, in order.
struct SpartaFile {
    std::vector<std::size_t> maps;
    std::vector<std::size_t> data;
};

struct SpartaWriter {
    // version: $11, $20 or $21, as boot sector 1 keeps it at offset 32.
    SpartaWriter(std::size_t sector_size, std::size_t sector_count, unsigned version);

    // Each adds the next entry of the directory whose first sector map is `directory`;
    // main_directory is the disk's. `size` is what the entry claims, the file's length unless
    // given.
    SpartaFile add_file(std::size_t directory, std::string_view name, std::span<const unsigned char> bytes, Stamp stamp,
        std::size_t size = static_cast<std::size_t>(-1));
    // Returns the folder's first sector map; its entries are written to data_sectors sectors.
    std::size_t add_folder(std::size_t directory, std::string_view name, Stamp stamp, std::size_t data_sectors = 8);
    void add_deleted(std::size_t directory, std::string_view name);

    std::span<unsigned char> sector(std::size_t n) { return sectors.at(n); }
    // Sets a 16-bit word, as damage does.
    void set_word(std::size_t n, std::size_t at, std::size_t value);
    // The three boot sectors take 128 bytes each in the image when short_boot, else a whole
    // sector's room.
    std::vector<unsigned char> atr(bool short_boot = false) const;

    std::size_t sector_size;
    std::size_t main_directory = 0;
    std::vector<std::vector<unsigned char>> sectors; // [0] is unused

private:
    struct Directory {
        std::vector<unsigned char> bytes; // its entries, its own first
        std::vector<std::size_t> data; // the sectors that it is written to
        std::size_t parent = 0; // the parent's first sector map, 0 for the main directory
        std::size_t entry_at = 0; // where its entry is in the parent's bytes
    };
    std::size_t new_directory(std::size_t parent, std::string_view name, std::size_t data_sectors);
    void add_entry(
        std::size_t key, unsigned status, std::size_t map, std::size_t size, std::string_view name, Stamp stamp);
    // Writes the directory's bytes to its sectors.
    void flush(std::size_t key);
    std::size_t allocate();

    std::map<std::size_t, Directory> directories;
    std::size_t next_free = 0;
};

} // namespace harlune::test
