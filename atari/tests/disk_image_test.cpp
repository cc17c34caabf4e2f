// The disk-image reader on the sample DOS 2.0S, DOS 2.5 and MyDOS disks as ATR and XFD: every file
// byte for byte, damage in its words beside whole files, what it cannot read, the free sectors that
// hold data, and what names a disk and its entries.

#include "disk/read.hpp"
#include "disk_samples.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using harlune::DiskEntry;
using harlune::DiskImage;
using harlune::EntryRole;
using harlune::test::DiskWriter;
using harlune::test::SampleDisk;

const std::vector<SampleDisk>& samples()
{
    static const std::vector<SampleDisk> disks = [] {
        std::vector<SampleDisk> all = harlune::test::sample_disks();
        for (SampleDisk& disk : harlune::test::edge_disks()) {
            all.push_back(std::move(disk));
        }
        return all;
    }();
    return disks;
}

const SampleDisk& sample(const std::string& name)
{
    const auto found
        = std::find_if(samples().begin(), samples().end(), [&](const SampleDisk& disk) { return disk.name == name; });
    if (found == samples().end()) {
        throw std::invalid_argument("no sample disk " + name);
    }
    return *found;
}

using harlune::path_of;

void expect_entry(const DiskEntry& read, const DiskEntry& expected, const std::string& context)
{
    EXPECT_EQ(read.folder, expected.folder) << context;
    EXPECT_EQ(read.name, expected.name) << context;
    EXPECT_EQ(read.is_folder, expected.is_folder) << context;
    EXPECT_EQ(read.modified, expected.modified) << context;
    EXPECT_EQ(read.damage, expected.damage) << context;
    EXPECT_EQ(read.role, expected.role) << context;
    EXPECT_EQ(read.bytes.size(), expected.bytes.size()) << context;
    EXPECT_TRUE(read.bytes == expected.bytes) << context;
}

void expect_disk(
    const DiskImage& read, const SampleDisk& disk, const std::vector<DiskEntry>& expected, const std::string& context)
{
    ASSERT_EQ(read.error, "") << context;
    EXPECT_EQ(read.file_system, disk.file_system) << context;
    EXPECT_EQ(read.density, disk.density) << context;
    ASSERT_EQ(read.entries.size(), expected.size()) << context;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expect_entry(read.entries[i], expected[i], context + ", " + path_of(expected, i));
    }
}

TEST(DiskImage, ReadsEveryKindOfDiskByteExact)
{
    struct Case {
        std::string disk;
        std::string container;
        std::function<std::vector<unsigned char>(const DiskWriter&)> write;
    };
    const auto atr = [](const DiskWriter& writer) { return writer.atr(); };
    const auto xfd = [](const DiskWriter& writer) { return writer.xfd(); };
    const std::vector<Case> cases{
        {"dos20s", "ATR", atr},
        {"dos20s", "XFD", xfd},
        {"dos25", "ATR", atr},
        {"dos25", "XFD", xfd},
        {"mydos", "ATR", atr},
        {"mydos", "XFD", xfd},
        {"mydos", "XFD with padded boot sectors", [](const DiskWriter& writer) { return writer.xfd(true); }},
        {"mydos-large", "ATR", atr},
        {"mydos-single", "ATR", atr},
        {"mydos-1mib", "ATR", atr},
        {"368-sectors", "ATR", atr},
        // A boot sector may begin with the byte that begins an ATR header.
        {"mydos", "XFD whose first byte is 0x96",
            [](const DiskWriter& writer) {
                DiskWriter changed = writer;
                changed.sector(1)[0] = harlune::test::atr_signature[0];
                return changed.xfd();
            }},
    };
    for (const Case& test : cases) {
        const SampleDisk& disk = sample(test.disk);
        const DiskImage read = harlune::read_disk_image(test.write(disk.writer));
        expect_disk(read, disk, disk.expected, test.disk + " as " + test.container);
        // Their free sectors hold formatting's zeros.
        EXPECT_EQ(read.free_sectors_in_use, 0U) << test.disk;
    }
}

// Marks the entry at `path` damaged in those words, keeping the bytes of its first `sectors_kept` sectors.
void expect_damage(std::vector<DiskEntry>& expected, const std::string& path, const std::string& words,
    std::size_t sectors_kept, std::size_t room)
{
    std::size_t index = 0;
    while (index < expected.size() && path_of(expected, index) != path) {
        ++index;
    }
    ASSERT_LT(index, expected.size()) << path;
    const auto entry = expected.begin() + static_cast<std::ptrdiff_t>(index);
    entry->damage = words;
    entry->bytes.resize(std::min(entry->bytes.size(), sectors_kept * room));
}

void set_start(DiskWriter& writer, std::size_t directory, std::size_t entry, std::size_t start)
{
    writer.sector(directory)[entry * 16 + 3] = static_cast<unsigned char>(start & 0xFFU);
    writer.sector(directory)[entry * 16 + 4] = static_cast<unsigned char>(start >> 8U);
}

std::size_t word_at(std::span<const unsigned char> bytes, std::size_t at)
{
    return bytes[at] | std::size_t{bytes[at + 1]} << 8U;
}

// The start of the mydos sample's folder GAMES, the second entry of its directory.
std::size_t games_of(DiskWriter& writer)
{
    return word_at(writer.sector(361), 16 + 3);
}

std::string text(std::size_t value)
{
    return std::to_string(value);
}

// Each case damages a sample, or changes it as a DOS may; the damage must be reported in those
// words, what came before it kept, and every other entry left whole.
TEST(DiskImage, ReportsDamageAndLeavesTheOtherFilesWhole)
{
    using Expected = std::vector<DiskEntry>;
    struct Case {
        std::string what;
        std::string disk;
        // Damages the writer's disk and the expected entries alike, and gives the image to read.
        std::function<std::vector<unsigned char>(DiskWriter&, const SampleDisk&, Expected&, std::size_t room)> damage;
    };
    const std::vector<Case> cases{
        {"a chain into a loop", "dos20s",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& chain = disk.chains.at("MANY.LST");
                writer.link(chain[2], chain[0]);
                expect_damage(
                    expected, "MANY.LST", "the chain of sectors loops back to sector " + text(chain[0]), 3, room);
                return writer.atr();
            }},
        {"a link out of range", "dos20s",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& chain = disk.chains.at("MANY.LST");
                writer.link(chain[1], 1000);
                expect_damage(expected, "MANY.LST",
                    "sector 1000 is outside the disk's sectors 1–720, yet sector " + text(chain[1]) + " links to it", 2,
                    room);
                return writer.xfd();
            }},
        {"a first sector out of range", "dos20s",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                set_start(writer, 361, 4, 0);
                expect_damage(expected, "GAME.BAS",
                    "sector 0 is outside the disk's sectors 1–720, yet the directory starts the file there", 0, room);
                return writer.atr();
            }},
        {"a wrong file number", "dos20s",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& chain = disk.chains.at("MANY.LST");
                unsigned char& number = writer.sector(chain[1])[125];
                number = static_cast<unsigned char>(5U << 2U | (number & 3U));
                expect_damage(expected, "MANY.LST",
                    "sector " + text(chain[1]) + " belongs to file number 5, not to this one, number 3", 1, room);
                return writer.atr();
            }},
        {"a sector count that disagrees with the directory", "dos20s",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                writer.sector(361)[5 * 16 + 1] = 9;
                expect_damage(expected, "GAME.COM", "the directory gives 9 sectors, but the chain has 3", 3, room);
                return writer.atr();
            }},
        {"a truncated image", "dos20s",
            [](const DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& chain = disk.chains.at("GAME.COM");
                expect_damage(
                    expected, "GAME.COM", "sector " + text(chain[1]) + " is missing: the image is truncated", 1, room);
                std::vector<unsigned char> image = writer.atr();
                image.resize(16 + (chain[1] - 1) * 128 + 100);
                return image;
            }},
        {"a byte count larger than a sector", "dos25",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& chain = disk.chains.at("LARGE.TXT");
                writer.sector(chain[800])[127] = 126;
                expect_damage(expected, "LARGE.TXT",
                    "sector " + text(chain[800]) + " says it holds 126 bytes, more than its 125", 800, room);
                return writer.atr();
            }},
        {"a chain into a file of the same number in another folder", "mydos",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const std::size_t readme = disk.chains.at("README.TXT")[0];
                writer.link(disk.chains.at("GAMES/GAME.LST")[4], readme);
                expect_damage(
                    expected, "GAMES/GAME.LST", "sector " + text(readme) + " is also part of README.TXT", 5, room);
                return writer.atr();
            }},
        {"a folder whose directory is its parent's", "mydos",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                const std::size_t games = games_of(writer);
                set_start(writer, games, 2, games);
                expect_damage(expected, "GAMES/OLD", "sector " + text(games) + " is also part of GAMES", 0, room);
                expected.pop_back();
                return writer.atr();
            }},
        {"a folder outside the disk", "mydos",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                set_start(writer, games_of(writer), 2, 715);
                expect_damage(expected, "GAMES/OLD",
                    "its directory, sectors 715–722, is outside the disk's sectors 1–720", 0, room);
                expected.pop_back();
                return writer.atr();
            }},
        {"a chain longer than the directory's count", "dos20s",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                writer.sector(361)[5 * 16 + 1] = 2;
                expect_damage(expected, "GAME.COM", "the directory gives 2 sectors, but the chain has 3", 3, room);
                return writer.atr();
            }},
        // Its entries, and so its end, are in sector 361.
        {"a chain into the directory", "dos20s",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                writer.link(disk.chains.at("MANY.LST")[1], 361);
                expect_damage(expected, "MANY.LST", "sector 361 is also part of the disk's directory", 2, room);
                return writer.atr();
            }},
        // A chain may carry file number 0 throughout, but not after sectors of its own number, nor
        // where its sector holds only formatting's zeros.
        {"a chain that turns to file number 0", "dos20s",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& chain = disk.chains.at("MANY.LST");
                writer.sector(chain[1])[125] &= 3U;
                expect_damage(expected, "MANY.LST",
                    "sector " + text(chain[1]) + " belongs to file number 0, not to this one, number 3", 1, room);
                return writer.atr();
            }},
        {"a first sector of zeros", "dos20s",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                set_start(writer, 361, 4, 700);
                writer.sector(361)[4 * 16 + 1] = 1;
                expect_damage(
                    expected, "GAME.BAS", "sector 700 belongs to file number 0, not to this one, number 4", 0, room);
                return writer.atr();
            }},
        // LAST.LST, read before the folders' entries, moved to sector 600.
        {"a folder whose eighth sector another file holds", "mydos",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const std::span<unsigned char> last = writer.sector(disk.chains.at("LAST.LST")[0]);
                std::copy(last.begin(), last.end(), writer.sector(600).begin());
                set_start(writer, 361, 2, 600);
                set_start(writer, games_of(writer), 2, 593);
                expect_damage(expected, "GAMES/OLD", "sector 600 is also part of LAST.LST", 0, room);
                expected.pop_back();
                return writer.atr();
            }},
        // A double-density disk's boot sectors are 128 bytes: there is no link at the end of one.
        {"a chain into a boot sector", "mydos",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& chain = disk.chains.at("GAMES/GAME.LST");
                writer.link(chain[4], 2);
                expect_damage(expected, "GAMES/GAME.LST",
                    "sector 2 is one of the boot sectors 1–3, yet sector " + text(chain[4]) + " links to it", 5, room);
                return writer.atr();
            }},
        {"a first sector in the boot sectors", "dos20s",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                set_start(writer, 361, 4, 3);
                expect_damage(expected, "GAME.BAS",
                    "sector 3 is one of the boot sectors 1–3, yet the directory starts the file there", 0, room);
                return writer.atr();
            }},
        // Not damage: DOS 2 never gives a file sector 720, but MyDOS does.
        {"a link to the disk's last sector", "dos20s",
            [](DiskWriter& writer, const SampleDisk& disk, Expected&, std::size_t) {
                const auto& chain = disk.chains.at("GAME.COM");
                std::copy(writer.sector(chain[2]).begin(), writer.sector(chain[2]).end(), writer.sector(720).begin());
                writer.link(chain[1], 720);
                return writer.atr();
            }},
        // Not damage either: DOS 2 may set bit 7 of a 128-byte sector's count, which 7 bits hold.
        {"bit 7 of a byte count", "dos20s",
            [](DiskWriter& writer, const SampleDisk& disk, Expected&, std::size_t) {
                writer.sector(disk.chains.at("ONE.LST")[0])[127] |= 0x80U;
                return writer.atr();
            }},
        {"a folder that runs into the directory after its first sector", "mydos",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                set_start(writer, games_of(writer), 2, 358);
                expect_damage(expected, "GAMES/OLD", "sector 361 is also part of the disk's directory", 0, room);
                expected.pop_back();
                return writer.atr();
            }},
        {"a folder in the boot sectors", "mydos",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                set_start(writer, games_of(writer), 2, 1);
                expect_damage(
                    expected, "GAMES/OLD", "its directory, sectors 1–8, takes in the boot sectors 1–3", 0, room);
                expected.pop_back();
                return writer.atr();
            }},
        {"a folder whose sectors hold no directory", "mydos",
            [](DiskWriter& writer, const SampleDisk&, Expected& expected, std::size_t room) {
                for (std::size_t n = 600; n < 608; ++n) {
                    std::fill_n(writer.sector(n).begin(), 256, 'X');
                }
                set_start(writer, games_of(writer), 2, 600);
                expect_damage(expected, "GAMES/OLD", "its directory, sectors 600–607, holds no directory", 0, room);
                expected.pop_back();
                return writer.atr();
            }},
        // Every file cut where the image ends: still a DOS disk, read as far as it goes.
        {"an image trimmed inside every file", "mydos-large",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& huge = disk.chains.at("HUGE.TXT");
                const std::size_t after = disk.chains.at("AFTER.LST")[0];
                EXPECT_EQ(huge[387], 400U);
                expect_damage(expected, "HUGE.TXT", "sector 400 is missing: the image is truncated", 387, room);
                expect_damage(
                    expected, "AFTER.LST", "sector " + text(after) + " is missing: the image is truncated", 0, room);
                std::vector<unsigned char> image = writer.atr();
                image.resize(16 + 3 * 128 + 396 * 256);
                return image;
            }},
        {"a long link into a loop", "mydos-large",
            [](DiskWriter& writer, const SampleDisk& disk, Expected& expected, std::size_t room) {
                const auto& chain = disk.chains.at("HUGE.TXT");
                writer.link(chain[1050], chain[1030]);
                expect_damage(
                    expected, "HUGE.TXT", "the chain of sectors loops back to sector " + text(chain[1030]), 1051, room);
                return writer.atr();
            }},
    };
    for (const Case& test : cases) {
        const SampleDisk& disk = sample(test.disk);
        DiskWriter writer = disk.writer;
        Expected expected = disk.expected;
        const std::vector<unsigned char> image
            = test.damage(writer, disk, expected, disk.writer.format.sector_size - 3);
        expect_disk(harlune::read_disk_image(image), disk, expected, test.what);
    }
}

TEST(DiskImage, NamesWhatItCannotRead)
{
    const SampleDisk& dos20s = sample("dos20s");
    const auto with = [&](const std::function<void(DiskWriter&)>& change) {
        DiskWriter writer = dos20s.writer;
        change(writer);
        return writer.atr();
    };
    std::vector<unsigned char> truncated = dos20s.writer.atr();
    truncated.resize(16 + 300 * 128);
    std::vector<unsigned char> inside_368 = sample("368-sectors").writer.atr();
    inside_368.pop_back();
    std::vector<unsigned char> sparta = harlune::test::atr_header(720 * 512, 512);
    sparta.resize(16 + 720 * 512);
    std::vector<unsigned char> tiny = harlune::test::atr_header(100 * 128, 128);
    tiny.resize(16 + 100 * 128);
    std::vector<unsigned char> blank = harlune::test::atr_header(720 * 128, 128);
    blank.resize(16 + 720 * 128);
    const std::string boot_disk = "a boot disk: it starts a program by itself and holds no DOS directory";

    const std::vector<std::pair<std::vector<unsigned char>, std::string>> cases{
        {std::vector<unsigned char>(5000, 'x'),
            "neither an ATR image nor an XFD image (an XFD image is 92160, 133120, 183936 or 184320 bytes)"},
        {{harlune::test::atr_signature[0], harlune::test::atr_signature[1], 0x80, 0x16}, "the ATR header is cut short"},
        {sparta, "not a SpartaDOS disk, and DOS 2 and MyDOS write no sectors of 512 bytes"},
        {harlune::test::atr_header(720 * 1024, 1024),
            "the ATR header gives sectors of 1024 bytes: no Atari DOS reads sectors other than 128, 256 or 512 bytes"},
        {tiny, "not a DOS 2 or MyDOS disk: it has 100 sectors, too few for a directory in sectors 361–368"},
        {truncated, "the image is truncated: it ends before the directory, in sectors 360–368"},
        {inside_368, "the image is truncated: it ends before the directory, in sectors 360–368"},
        // A boot program where the directory would be: entries whose chains all fail, as the
        // banner of a disk that boots a program of 707 sectors.
        {with([](DiskWriter& writer) {
             std::fill_n(writer.sector(4).begin(), 128, 0xA9);
             for (std::size_t entry = 0; entry < 6; ++entry) {
                 writer.sector(361)[entry * 16] = 0x60;
                 writer.sector(361)[entry * 16 + 1] = 0xC3;
                 writer.sector(361)[entry * 16 + 2] = 0x02;
                 set_start(writer, 361, entry, 4);
             }
         }),
            boot_disk},
        // Nothing where the directory and the VTOC would be.
        {blank, boot_disk},
        // An empty directory beside a VTOC that is not DOS's: the largest code that MyDOS writes
        // for a disk of 720 sectors of 128 bytes is 3.
        {with([](DiskWriter& writer) {
             std::fill_n(writer.sector(361).begin(), 128, 0);
             writer.sector(360)[0] = 4;
         }),
            boot_disk},
    };
    for (const auto& [image, error] : cases) {
        const DiskImage read = harlune::read_disk_image(image);
        EXPECT_EQ(read.error, error);
        EXPECT_TRUE(read.entries.empty()) << error;
        EXPECT_EQ(read.file_system, "") << error;
    }
}

// A sector that the VTOC marks free but that holds more than formatting's zeros is data that
// writing a file would overwrite: counted, and where no file was ever written to the directory, a
// boot program's. The VTOC's map is a bit a sector from byte 10 of sector 360, 1 for free; DOS 2.5
// maps sectors 720-1023 from byte 84 of sector 1024.
TEST(DiskImage, CountsTheFreeSectorsThatHoldData)
{
    struct Case {
        std::string what;
        harlune::test::DiskFormat format;
        std::function<void(DiskWriter&)> entries;
        std::vector<std::size_t> written; // sectors that get data, the VTOC left as it is
        std::size_t counted;
        std::size_t files;
        std::string error;
    };
    const auto a_file = [](DiskWriter& writer) { writer.add_file(361, "A.TXT", std::vector<unsigned char>(10, 'A')); };
    const auto none = [](DiskWriter&) {};
    const std::vector<Case> cases{
        // DOS 2.0S maps sectors 0-719 only: 720 is never free.
        {"beside a file", harlune::test::dos20s_single, a_file, {100, 719, 720}, 2, 1, ""},
        // DOS 2.5 maps no sector past 1023.
        {"past sector 719 on DOS 2.5's enhanced disk", harlune::test::dos25_enhanced, a_file, {900, 1023, 1030}, 2, 1,
            ""},
        {"where only a deleted file was", harlune::test::dos20s_single,
            [](DiskWriter& writer) { writer.add_deleted(361, "OLD.TXT"); }, {4}, 1, 0, ""},
        // A deleted entry of file number 0 holds sector 4 alone, its count 1, though its link goes on.
        {"where a deleted file was and another", harlune::test::dos20s_single,
            [](DiskWriter& writer) {
                writer.add_deleted(361, "OLD.TXT");
                writer.link(4, 5);
            },
            {4, 5}, 0, 0,
            "a boot disk: it starts a program by itself, which keeps its data in 1 sector that the directory does not "
            "list"},
        {"where a deleted file's sector is another file's", harlune::test::dos20s_single,
            [](DiskWriter& writer) {
                writer.add_deleted(361, "OLD.TXT");
                writer.sector(4)[125] = 7U << 2U;
            },
            {4}, 0, 0,
            "a boot disk: it starts a program by itself, which keeps its data in 1 sector that the directory does not "
            "list"},
        {"where no file ever was", harlune::test::dos20s_single, none, {4, 5}, 0, 0,
            "a boot disk: it starts a program by itself, which keeps its data in 2 sectors that the directory does "
            "not list"},
        // What a file, the boot sectors or the VTOC hold is not free, whatever the map says.
        {"in sectors that are not for files or that a file holds", harlune::test::dos20s_single,
            [&](DiskWriter& writer) {
                a_file(writer);
                for (const std::size_t n : {1U, 4U, 360U}) {
                    writer.sector(360)[10 + n / 8] |= static_cast<unsigned char>(0x80U >> (n % 8));
                }
            },
            {}, 0, 1, ""},
        // MyDOS's codes past 2 are for maps of more than one sector, which are not read.
        {"beside a VTOC of MyDOS's larger maps", harlune::test::dos20s_single,
            [](DiskWriter& writer) { writer.sector(360)[0] = 3; }, {4, 5}, 0, 0, ""},
    };
    for (const Case& test : cases) {
        DiskWriter writer(test.format);
        test.entries(writer);
        for (const std::size_t n : test.written) {
            writer.sector(n)[0] = 0xA9;
        }
        const DiskImage read = harlune::read_disk_image(writer.atr());
        EXPECT_EQ(read.error, test.error) << test.what;
        EXPECT_EQ(read.free_sectors_in_use, test.counted) << test.what;
        EXPECT_EQ(read.entries.size(), test.files) << test.what;
    }
}

// The directory and the chains tell a DOS 2 disk, and its files; the VTOC and the boot sector only
// help to name it.
TEST(DiskImage, ReadsWhatTheVtocDoesNotTellAndNamesWhatItCan)
{
    using Expected = std::vector<DiskEntry>;
    struct Case {
        std::string what;
        std::string disk;
        std::string file_system;
        std::function<void(DiskWriter&, Expected&)> change;
    };
    const auto set_flags = [](DiskWriter& writer, std::size_t entry, unsigned flags) {
        writer.sector(361)[entry * 16] = static_cast<unsigned char>(flags);
    };
    const std::vector<Case> cases{
        // These two were refused before: DOS reads a disk whatever its VTOC says.
        {"a VTOC of zeros", "dos20s", "DOS 2-compatible",
            [](DiskWriter& writer, Expected&) { std::fill_n(writer.sector(360).begin(), 128, 0); }},
        {"a VTOC whose total is more than the disk has", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [](DiskWriter& writer, Expected&) { writer.sector(360)[2] = 0x10; }},
        {"the largest VTOC code that MyDOS writes for the disk", "dos20s", "MyDOS",
            [](DiskWriter& writer, Expected&) { writer.sector(360)[0] = 3; }},
        {"a VTOC code past MyDOS's", "dos20s", "DOS 2-compatible",
            [](DiskWriter& writer, Expected&) { writer.sector(360)[0] = 4; }},
        {"a boot sector that is not Atari DOS's", "dos20s", "DOS 2-compatible",
            [](DiskWriter& writer, Expected&) { writer.sector(1)[5] = 0x16; }},
        {"DOS 2.5's VTOC for enhanced density on 720 sectors", "dos20s", "Atari DOS 2.5",
            [](DiskWriter& writer, Expected&) {
                writer.sector(360)[1] = 1010 & 0xFF;
                writer.sector(360)[2] = 1010 >> 8;
            }},
        // Was refused before: a name holds what DOS stored, ATASCII graphics and all.
        {"a name with a control character's code", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [](DiskWriter& writer, Expected& expected) {
                writer.sector(361)[16 + 6] = 0x03;
                expected[1].name = "O\x03"
                                   "E.LST";
            }},
        // A disk that DOS formatted and that holds no file yet.
        {"an empty directory", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [](DiskWriter& writer, Expected& expected) {
                writer.sector(361)[0] = 0;
                expected.clear();
            }},
        {"a deleted entry that keeps its in-use bit", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [&](DiskWriter& writer, Expected&) { set_flags(writer, 2, 0xC2); }},
        // A line of a banner drawn in the directory, in graphics and inverse video: no sectors.
        {"an entry that holds no sector", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [&](DiskWriter& writer, Expected& expected) {
                const std::span<unsigned char> entry = writer.sector(361).subspan(2 * 16, 16);
                std::fill_n(entry.begin(), 16, 0x12);
                entry[0] = 0x62;
                std::fill_n(entry.begin() + 1, 4, 0);
                entry[5] = 0xA0;
                entry[6] = 0xC1;
                entry[15] = ' ';
                expected.insert(expected.begin() + 2,
                    {harlune::top_folder, "\xA0\xC1\x12\x12\x12\x12\x12\x12.\x12\x12", false, {}, {}, {},
                        EntryRole::banner});
            }},
        // DOS 2 makes an entry open for output, with no sector counted, and counts them on closing:
        // a write cut off leaves one, here beside the whole file of its name.
        {"an entry that a write never finished", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [&](DiskWriter& writer, Expected& expected) {
                set_flags(writer, 2, 0x43);
                writer.sector(361)[2 * 16 + 1] = 0;
                harlune::test::put_padded_name(writer.sector(361).subspan(2 * 16), 5, "MANY.LST");
                expected.insert(expected.begin() + 2,
                    {harlune::top_folder, "MANY.LST", false, {}, {},
                        "DOS never finished writing this file: its entry is still marked open and counts no sector",
                        EntryRole::unfinished_write});
            }},
        // Some DOS 2 clones write file number 0 in every sector of every file.
        {"file number 0 in every sector", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [&](DiskWriter& writer, Expected&) {
                for (const auto& [path, chain] : sample("dos20s").chains) {
                    for (const std::size_t n : chain) {
                        writer.sector(n)[125] &= 3U;
                    }
                }
            }},
        // A folder's directory is told by a chain that one of its files starts, here of file
        // number 0 throughout in its entry 1, after a deleted entry 0.
        {"file number 0 in a folder's only file", "mydos-single", "MyDOS",
            [&](DiskWriter& writer, Expected&) {
                const std::span<unsigned char> folder = writer.sector(word_at(writer.sector(361), 3));
                std::copy_n(folder.begin(), 16, folder.begin() + 16);
                folder[0] = 0x80;
            }},
        // The directory ends in sector 361: the sectors after it may hold a file.
        {"a file in a directory sector past the directory's end", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [&](DiskWriter& writer, Expected&) {
                const std::span<unsigned char> one = writer.sector(sample("dos20s").chains.at("ONE.LST")[0]);
                std::copy(one.begin(), one.end(), writer.sector(362).begin());
                set_start(writer, 361, 1, 362);
            }},
        {"a disk whose only file is in sector 362", "dos20s", "Atari DOS 2 (2.0S or 2.5)",
            [&](DiskWriter& writer, Expected& expected) {
                std::fill_n(writer.sector(361).begin(), 128, 0);
                set_flags(writer, 0, 0x42);
                writer.sector(361)[1] = 1;
                set_start(writer, 361, 0, 362);
                harlune::test::put_padded_name(writer.sector(361), 5, "LABEL");
                std::fill_n(writer.sector(362).begin(), 10, 'L');
                writer.sector(362)[127] = 10;
                expected = {{harlune::top_folder, "LABEL", false, {}, std::vector<unsigned char>(10, 'L'), {}}};
            }},
        // DOS 2.5's flags for a file that reaches past sector 719, locked or not.
        {"flags $03 and $23", "dos25", "Atari DOS 2.5",
            [&](DiskWriter& writer, Expected&) {
                set_flags(writer, 0, 0x23);
                set_flags(writer, 1, 0x03);
            }},
    };
    for (const Case& test : cases) {
        const SampleDisk& disk = sample(test.disk);
        DiskWriter writer = disk.writer;
        Expected expected = disk.expected;
        test.change(writer, expected);
        SampleDisk named = disk;
        named.file_system = test.file_system;
        expect_disk(harlune::read_disk_image(writer.atr()), named, expected, test.what);
    }
}

} // namespace
