// The SpartaDOS reader on the sample disks of each sector size, with folders and dates, on each kind
// of damage to a file, a folder and the main directory, on the edges of its tables, and how a disk
// is told and named.

#include "disk/read.hpp"
#include "disk_samples.hpp"
#include "spartados_samples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

using harlune::DiskImage;
using harlune::path_of;
using harlune::test::SpartaFile;
using harlune::test::SpartaSample;
using harlune::test::SpartaWriter;

TEST(SpartaDos, ReadsEverySectorSizeWithFoldersAndDates)
{
    for (const SpartaSample& sample : harlune::test::sparta_samples()) {
        const DiskImage read = harlune::read_disk_image(sample.writer.atr(sample.short_boot));
        ASSERT_EQ(read.error, "") << sample.name;
        EXPECT_EQ(read.container, "ATR") << sample.name;
        EXPECT_EQ(read.file_system, sample.file_system) << sample.name;
        EXPECT_EQ(read.density, sample.density) << sample.name;
        EXPECT_EQ(read.damage, "") << sample.name;
        // The reader lists each folder's entries after the directory that holds it, the writer in
        // the order written: compared by path.
        const auto by_path = [](const std::vector<harlune::DiskEntry>& entries) {
            std::map<std::string, const harlune::DiskEntry*> paths;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                EXPECT_TRUE(entries[i].folder == harlune::top_folder || entries[i].folder < i);
                paths[path_of(entries, i)] = &entries[i];
            }
            return paths;
        };
        const auto read_paths = by_path(read.entries);
        const auto expected_paths = by_path(sample.expected);
        ASSERT_EQ(read.entries.size(), sample.expected.size()) << sample.name;
        for (const auto& [path, expected] : expected_paths) {
            const std::string context = sample.name + ", " + path;
            ASSERT_EQ(read_paths.count(path), 1U) << context;
            const harlune::DiskEntry& entry = *read_paths.at(path);
            EXPECT_EQ(entry.is_folder, expected->is_folder) << context;
            EXPECT_EQ(entry.modified, expected->modified) << context;
            EXPECT_EQ(entry.damage, "") << context;
            EXPECT_TRUE(entry.bytes == expected->bytes) << context;
        }
    }
}

// Each kind of damage to B.TXT, of two sector maps, or to C.TXT; the other files come out whole.
TEST(SpartaDos, ReportsDamageAndLeavesTheOtherFilesWhole)
{
    struct Files {
        SpartaFile a, b, c;
    };
    struct Case {
        std::string name;
        std::size_t b_claims; // the size that B.TXT's entry gives
        std::function<std::vector<unsigned char>(SpartaWriter&, const Files&)> damage;
        std::string damaged; // the file
        std::function<std::string(const Files&)> expected;
        std::size_t kept; // the bytes read before the damage
    };
    const std::size_t b_size = 9000; // 71 sectors: 62 in its first map, 9 in its second
    const auto unharmed = [](const SpartaWriter& writer, const Files&) { return writer.atr(); };
    const std::vector<Case> cases = {
        {"a data sector outside the disk", b_size,
            [](SpartaWriter& writer, const Files& files) {
                writer.set_word(files.b.maps[0], 4 + 2 * 2, 9999);
                return writer.atr();
            },
            "B.TXT",
            [](const Files& files) {
                return "sector 9999 is outside the disk's sectors 1–720, yet the list of its sectors in sector "
                    + std::to_string(files.b.maps[0]) + " names it";
            },
            256},
        {"a next sector map outside the disk", b_size,
            [](SpartaWriter& writer, const Files& files) {
                writer.set_word(files.b.maps[0], 0, 721);
                return writer.atr();
            },
            "B.TXT",
            [](const Files& files) {
                return "sector 721 is outside the disk's sectors 1–720, yet the list of its sectors goes on there from "
                       "sector "
                    + std::to_string(files.b.maps[0]);
            },
            62 * 128},
        {"sector maps that loop", b_size,
            [](SpartaWriter& writer, const Files& files) {
                writer.set_word(files.b.maps[0], 0, files.b.maps[0]);
                return writer.atr();
            },
            "B.TXT",
            [](const Files& files) {
                return "the list of its sectors loops back to sector " + std::to_string(files.b.maps[0]);
            },
            62 * 128},
        {"a size that the maps cannot hold", 20000, unharmed, "B.TXT",
            [](const Files&) {
                return std::string("it is 20000 bytes long, but the list of its sectors ends after 9088 bytes");
            },
            71 * 128},
        {"a sector held twice", b_size,
            [](SpartaWriter& writer, const Files& files) {
                writer.set_word(files.b.maps[0], 4, files.a.data[1]);
                return writer.atr();
            },
            "B.TXT",
            [](const Files& files) { return "sector " + std::to_string(files.a.data[1]) + " is also part of A.TXT"; },
            0},
        {"a sector cut off by a truncated image", b_size,
            [](SpartaWriter& writer, const Files& files) {
                std::vector<unsigned char> image = writer.atr();
                image.resize(16 + (files.c.data[1] - 1) * 128);
                return image;
            },
            "C.TXT",
            [](const Files& files) {
                return "sector " + std::to_string(files.c.data[1]) + " is missing: the image is truncated";
            },
            128},
    };
    for (const Case& test : cases) {
        SpartaWriter writer(128, 720, 0x20);
        std::vector<std::vector<unsigned char>> bytes = {std::vector<unsigned char>(300, 'A'),
            std::vector<unsigned char>(b_size, 'B'), std::vector<unsigned char>(200, 'C')};
        const std::size_t top = writer.main_directory;
        Files files;
        files.a = writer.add_file(top, "A.TXT", bytes[0], {1, 1, 90, 0, 0, 0});
        files.b = writer.add_file(top, "B.TXT", bytes[1], {1, 1, 90, 0, 0, 0}, test.b_claims);
        files.c = writer.add_file(top, "C.TXT", bytes[2], {1, 1, 90, 0, 0, 0});
        const DiskImage read = harlune::read_disk_image(test.damage(writer, files));
        ASSERT_EQ(read.error, "") << test.name;
        ASSERT_EQ(read.entries.size(), 3U) << test.name;
        for (std::size_t i = 0; i < 3; ++i) {
            const harlune::DiskEntry& entry = read.entries[i];
            if (entry.name == test.damaged) {
                EXPECT_EQ(entry.damage, test.expected(files)) << test.name;
                std::vector<unsigned char> kept = bytes[i];
                kept.resize(test.kept); // past the file's end, its last sector's zeros
                EXPECT_TRUE(entry.bytes == kept) << test.name;
            } else {
                EXPECT_EQ(entry.damage, "") << test.name << ", " << entry.name;
                EXPECT_TRUE(entry.bytes == bytes[i]) << test.name << ", " << entry.name;
            }
        }
    }
}

// A folder whose directory cannot be read is damaged, and the disk's other entries are read.
TEST(SpartaDos, ReportsADamagedFolderAndAMainDirectoryItCannotRead)
{
    SpartaWriter writer(128, 720, 0x20);
    const std::size_t games = writer.add_folder(writer.main_directory, "GAMES", {1, 1, 90, 0, 0, 0});
    writer.add_file(writer.main_directory, "AFTER.TXT", std::vector<unsigned char>(10, 'X'), {1, 1, 90, 0, 0, 0});
    writer.set_word(games, 4, 1);
    DiskImage read = harlune::read_disk_image(writer.atr());
    ASSERT_EQ(read.entries.size(), 2U);
    EXPECT_EQ(read.entries[0].damage, "sector 1 is also part of the boot sectors");
    EXPECT_EQ(read.entries[1].damage, "");
    EXPECT_EQ(read.entries[1].bytes.size(), 10U);

    writer.set_word(writer.main_directory, 4, 0);
    read = harlune::read_disk_image(writer.atr());
    EXPECT_EQ(
        read.error, "the SpartaDOS main directory cannot be read: the list of its sectors ends before its first entry");
    EXPECT_TRUE(read.entries.empty());
}

// SpartaDOS is told by boot sector 1's table alone: the jump's $80 at 7, its sector size code at 31
// as the image's, its main directory's map at 9 on the disk. The version at 32 only names it, and a
// boot file named XBW*.DOS makes BW-DOS only when boot sector 1 names its map, at 40.
TEST(SpartaDos, IsToldByItsTableAndNamedByItsVersionAndBootFile)
{
    const auto samples = harlune::test::sparta_samples();
    const auto sparta = [&](const std::string& name) {
        return *std::find_if(samples.begin(), samples.end(), [&](const SpartaSample& s) { return s.name == name; });
    };
    const auto dos2_with_version = [](unsigned version) {
        harlune::test::DiskWriter writer = harlune::test::sample_disks().front().writer;
        writer.sector(1)[7] = 0x80;
        writer.sector(1)[32] = static_cast<unsigned char>(version);
        return writer.atr();
    };
    SpartaSample unknown = sparta("spartados");
    unknown.writer.sector(1)[32] = 0x22;
    SpartaSample not_booted = sparta("bwdos");
    not_booted.writer.set_word(1, 40, not_booted.files.at("README.TXT").maps.front());
    const std::vector<std::pair<std::vector<unsigned char>, std::string>> cases{
        {dos2_with_version(0x11), "Atari DOS 2 (2.0S or 2.5)"},
        {dos2_with_version(0x20), "Atari DOS 2 (2.0S or 2.5)"},
        {dos2_with_version(0x21), "Atari DOS 2 (2.0S or 2.5)"},
        {unknown.writer.atr(), "SpartaDOS (version $22)"},
        {not_booted.writer.atr(), "SpartaDOS (version $21)"},
    };
    for (const auto& [image, file_system] : cases) {
        const DiskImage read = harlune::read_disk_image(image);
        EXPECT_EQ(read.error, "") << file_system;
        EXPECT_EQ(read.file_system, file_system);
        EXPECT_FALSE(read.entries.empty()) << file_system;
    }
}

// The edges of the tables: each case changes a disk of A.TXT, B.TXT and GAMES/G.TXT, and the entries
// read, their damage and the image's must be as given; every file listed and undamaged is whole.
TEST(SpartaDos, ReadsTheEdgesOfItsTables)
{
    struct Sample {
        SpartaWriter writer{128, 720, 0x20};
        SpartaFile b;
        std::size_t games = 0;
        // Entry k of the directory whose first sector map is `map`, in its first data sector.
        std::span<unsigned char> entry(std::size_t map, std::size_t k)
        {
            const std::size_t first = writer.sector(map)[4] | std::size_t{writer.sector(map)[5]} << 8U;
            return writer.sector(first).subspan(k * 23, 23);
        }
    };
    using Entries = std::vector<std::tuple<std::string, std::string>>; // path, damage
    struct Case {
        std::string what;
        std::function<void(Sample&)> change;
        Entries entries;
        std::string damage; // the image's
    };
    const Entries all{{"A.TXT", ""}, {"B.TXT", ""}, {"GAMES", ""}, {"GAMES/G.TXT", ""}};
    const std::vector<Case> cases{
        {"an entry deleted but still flagged in use",
            [](Sample& disk) { disk.entry(disk.writer.main_directory, 2)[0] = 0x18; },
            {{"A.TXT", ""}, {"GAMES", ""}, {"GAMES/G.TXT", ""}}, ""},
        {"a data sector in the disk's last sector",
            [](Sample& disk) {
                std::copy_n(disk.writer.sector(disk.b.data[0]).begin(), 128, disk.writer.sector(720).begin());
                disk.writer.set_word(disk.b.maps[0], 4, 720);
            },
            all, ""},
        {"a sector map in the disk's last sector",
            [](Sample& disk) {
                std::copy_n(disk.writer.sector(disk.b.maps[0]).begin(), 128, disk.writer.sector(720).begin());
                const std::span<unsigned char> b = disk.entry(disk.writer.main_directory, 2);
                b[1] = 720 & 0xFF;
                b[2] = 720 >> 8;
            },
            all, ""},
        // The writer puts the bitmap in sector 4.
        {"a map that lists a sector of the bitmap", [](Sample& disk) { disk.writer.set_word(disk.b.maps[0], 4, 4); },
            {{"A.TXT", ""}, {"B.TXT", "sector 4 is also part of the disk's bitmap"}, {"GAMES", ""},
                {"GAMES/G.TXT", ""}},
            ""},
        // Its first entry is its own: its parent's first sector map at 1, the main directory's, 5.
        {"a folder whose directory names another parent", [](Sample& disk) { disk.entry(disk.games, 0)[1] = 99; },
            {{"A.TXT", ""}, {"B.TXT", ""},
                {"GAMES", "its directory says that the folder holding it starts at sector 99, not 5"}},
            ""},
        {"an unprintable name in a folder", [](Sample& disk) { disk.entry(disk.games, 1)[6] = 0x01; },
            {{"A.TXT", ""}, {"B.TXT", ""}, {"GAMES", "entry 1 of its directory has a name of unprintable characters"}},
            ""},
        {"an unprintable name in the main directory after an entry",
            [](Sample& disk) { disk.entry(disk.writer.main_directory, 2)[6] = 0x01; }, {{"A.TXT", ""}},
            "the main directory is damaged: entry 2 of its directory has a name of unprintable characters"},
    };
    const std::map<std::string, std::vector<unsigned char>> bytes{{"A.TXT", std::vector<unsigned char>(300, 'A')},
        {"B.TXT", std::vector<unsigned char>(200, 'B')}, {"GAMES/G.TXT", std::vector<unsigned char>(100, 'G')}};
    for (const Case& test : cases) {
        Sample disk;
        const std::size_t top = disk.writer.main_directory;
        disk.writer.add_file(top, "A.TXT", bytes.at("A.TXT"), {1, 1, 90, 0, 0, 0});
        disk.b = disk.writer.add_file(top, "B.TXT", bytes.at("B.TXT"), {1, 1, 90, 0, 0, 0});
        disk.games = disk.writer.add_folder(top, "GAMES", {1, 1, 90, 0, 0, 0});
        disk.writer.add_file(disk.games, "G.TXT", bytes.at("GAMES/G.TXT"), {1, 1, 90, 0, 0, 0});
        test.change(disk);
        const DiskImage read = harlune::read_disk_image(disk.writer.atr());
        ASSERT_EQ(read.error, "") << test.what;
        EXPECT_EQ(read.damage, test.damage) << test.what;
        Entries entries;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            const std::string path = path_of(read.entries, i);
            entries.emplace_back(path, read.entries[i].damage);
            if (bytes.count(path) == 1 && read.entries[i].damage.empty()) {
                EXPECT_TRUE(read.entries[i].bytes == bytes.at(path)) << test.what << ", " << path;
            }
        }
        EXPECT_EQ(entries, test.entries) << test.what;
    }
}

} // namespace
