// The SpartaDOS reader on the sample disks of each sector size, with folders and dates, and on each
// kind of damage to a file, a folder and the main directory.

#include "disk/read.hpp"
#include "named.hpp"
#include "report.hpp"
#include "spartados_samples.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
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
        EXPECT_EQ(read.container, harlune::Container::atr) << sample.name;
        EXPECT_EQ(harlune::named(read.file_system).shown, sample.file_system) << sample.name;
        EXPECT_EQ(harlune::density_shown(read), sample.density) << sample.name;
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
                return "sector 9999 is outside the disk's sectors 1–720, yet sector map "
                    + std::to_string(files.b.maps[0]) + " lists it";
            },
            256},
        {"a next sector map outside the disk", b_size,
            [](SpartaWriter& writer, const Files& files) {
                writer.set_word(files.b.maps[0], 0, 721);
                return writer.atr();
            },
            "B.TXT",
            [](const Files& files) {
                return "sector 721 is outside the disk's sectors 1–720, yet sector map "
                    + std::to_string(files.b.maps[0]) + " links to it";
            },
            62 * 128},
        {"sector maps that loop", b_size,
            [](SpartaWriter& writer, const Files& files) {
                writer.set_word(files.b.maps[0], 0, files.b.maps[0]);
                return writer.atr();
            },
            "B.TXT",
            [](const Files& files) { return "its sector maps come back to sector " + std::to_string(files.b.maps[0]); },
            62 * 128},
        {"a size that the maps cannot hold", 20000, unharmed, "B.TXT",
            [](const Files&) {
                return std::string("it is 20000 bytes long, but its sector maps end after 9088 bytes");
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

    writer.set_word(1, 9, 0);
    read = harlune::read_disk_image(writer.atr());
    EXPECT_EQ(read.error, "the SpartaDOS main directory cannot be read: its sector maps end before its first entry");
    EXPECT_TRUE(read.entries.empty());
}

} // namespace
