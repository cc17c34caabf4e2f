// The DCM unpacker: each record type in archives written by hand from the format's description, the
// sample disks packed in several passes, where a damaged archive stops and what it leaves, and how its
// first header tells one.

#include "archive/dcm.hpp"
#include "dcm_packer.hpp"
#include "disk/read.hpp"
#include "disk_samples.hpp"
#include "spartados_samples.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using harlune::UnpackedDcm;
using harlune::test::ByteVector;
using harlune::test::joined;
ByteVector repeated(std::size_t count, unsigned char byte)
{
    return ByteVector(count, byte);
}

// An archive of one pass of single density from sector 1, of these records.
ByteVector archive_of(const ByteVector& records)
{
    return joined({{0xFA, 0x81, 0x01, 0x00}, records, {0x45}});
}

ByteVector sector_of(const UnpackedDcm& unpacked, std::size_t n)
{
    const auto at = unpacked.sectors.begin() + static_cast<std::ptrdiff_t>((n - 1) * unpacked.sector_size);
    return {at, at + static_cast<std::ptrdiff_t>(unpacked.sector_size)};
}

// Each record type as the DCM description lays it out, written by hand: sector 1 all 'x' where a
// record changes the one before.
TEST(Dcm, DecodesEachRecordTypeAsDescribed)
{
    const ByteVector xs = joined({{0xC7}, repeated(128, 'x')});
    struct Case {
        std::string name;
        ByteVector records; // of one pass from sector 1, or of a whole archive where they start with $FA
        std::size_t sector;
        ByteVector expected;
    };
    const std::vector<Case> cases = {
        {"$47 uncompressed", xs, 1, repeated(128, 'x')},
        {"$42 a DOS sector: 123 of the first of its five bytes", {0xC2, 7, 1, 2, 3, 4}, 1,
            joined({repeated(123, 7), {7, 1, 2, 3, 4}})},
        {"$43 copied bytes, then a run to the sector's end (0)", {0xC3, 3, 'a', 'b', 'c', 0, 'z'}, 1,
            joined({{'a', 'b', 'c'}, repeated(125, 'z')})},
        {"$43 a run first, then copied bytes to the end", {0xC3, 0, 126, 'z', 0, 'a', 'b'}, 1,
            joined({repeated(126, 'z'), {'a', 'b'}})},
        {"$41 the first bytes, last first", joined({xs, {0xC1, 2, 'c', 'b', 'a'}}), 2,
            joined({{'a', 'b', 'c'}, repeated(125, 'x')})},
        {"$44 the last bytes", joined({xs, {0xC4, 125, 'p', 'q', 'r'}}), 2,
            joined({repeated(125, 'x'), {'p', 'q', 'r'}})},
        {"$46 the sector before again", joined({xs, {0xC6}}), 2, repeated(128, 'x')},
        {"a record without bit 7, then the next sector's number", joined({{0x47}, repeated(128, 'x'), {5, 0, 0xC6}}), 5,
            repeated(128, 'x')},
        // The sectors are stored in turn, and a record changes the one before it, in its pass or
        // the one before.
        {"$44 first in a pass, over the last sector of the pass before",
            joined({{0xFA, 0x01, 0x01, 0x00}, xs, {0x45, 0xFA, 0x82, 0x05, 0x00, 0xC4, 125, 'p', 'q', 'r', 0x45}}), 5,
            joined({repeated(125, 'x'), {'p', 'q', 'r'}})},
    };
    for (const Case& test : cases) {
        const UnpackedDcm unpacked
            = harlune::unpack_dcm(test.records.front() == 0xFA ? test.records : archive_of(test.records));
        EXPECT_EQ(unpacked.damage, "") << test.name;
        EXPECT_EQ(unpacked.sectors.size(), 720U * 128) << test.name;
        EXPECT_TRUE(sector_of(unpacked, test.sector) == test.expected) << test.name;
    }
}

// The sample disks packed in one pass or more, with every record type that the packer chooses:
// unpacked to the same sectors, and read as the disks are.
TEST(Dcm, UnpacksArchivesOfTheSampleDisksInManyPasses)
{
    struct Case {
        std::string disk;
        unsigned density;
        std::size_t passes;
        std::size_t dos_sectors; // sectors of 123 bytes alike before 5 others: ONE.LST's
    };
    for (const Case& test : std::vector<Case>{{"dos20s", 0, 3, 1}, {"dos25", 2, 1, 0}, {"mydos", 1, 2, 0}}) {
        std::vector<harlune::test::SampleDisk> disks = harlune::test::sample_disks();
        harlune::test::SampleDisk& disk
            = *std::find_if(disks.begin(), disks.end(), [&](const auto& sample) { return sample.name == test.disk; });
        // Sectors that no file holds, for the records that a disk of files seldom needs: one like
        // the one before but for its first bytes, one the same, one of runs, one like that but for
        // its last bytes.
        const std::size_t size = disk.writer.format.sector_size;
        const std::size_t spare = disk.writer.format.sector_count - 10;
        for (std::size_t i = 0; i < size; ++i) {
            disk.writer.sector(spare)[i] = static_cast<unsigned char>(i * 31 + 1);
            disk.writer.sector(spare + 1)[i] = i < 2 ? 'b' : static_cast<unsigned char>(i * 31 + 1);
            disk.writer.sector(spare + 2)[i] = i < 2 ? 'b' : static_cast<unsigned char>(i * 31 + 1);
            disk.writer.sector(spare + 3)[i] = static_cast<unsigned char>(i < 50 ? 'r' : i < 60 ? i : ' ');
            disk.writer.sector(spare + 4)[i] = static_cast<unsigned char>(i < 50 ? 'r' : i < 60 ? i : ' ');
        }
        disk.writer.sector(spare + 4)[size - 1] = 'e';
        const ByteVector image = disk.writer.xfd(true);
        const harlune::test::PackedDcm packed = harlune::test::pack_dcm(image, size, test.density, test.passes);
        const auto records = [&](unsigned type) {
            const auto found = packed.records.find(type);
            return found == packed.records.end() ? 0 : found->second;
        };
        for (const unsigned type : {0x41U, 0x43U, 0x44U, 0x46U, 0x47U}) {
            EXPECT_GT(records(type), 0U) << test.disk << ", type " << type;
        }
        EXPECT_EQ(records(0x42), test.dos_sectors) << test.disk;
        const UnpackedDcm unpacked = harlune::unpack_dcm(packed.archive);
        EXPECT_EQ(unpacked.damage, "") << test.disk;
        EXPECT_TRUE(unpacked.sectors == image) << test.disk;

        const harlune::DiskImage read = harlune::read_disk_image(packed.archive);
        ASSERT_EQ(read.error, "") << test.disk;
        EXPECT_EQ(read.container, "DCM");
        EXPECT_EQ(read.file_system, disk.file_system) << test.disk;
        EXPECT_EQ(read.density, disk.density) << test.disk;
        ASSERT_EQ(read.entries.size(), disk.expected.size()) << test.disk;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            EXPECT_EQ(harlune::path_of(read.entries, i), harlune::path_of(disk.expected, i)) << test.disk;
            EXPECT_TRUE(read.entries[i].bytes == disk.expected[i].bytes) << test.disk << ", " << read.entries[i].name;
        }
    }
}

// A damaged archive says where it stops and why, and what was unpacked and lost; what was decoded
// before the damage is given, and nothing after it. Here what is left holds no directory.
TEST(Dcm, ReportsWhereADamagedArchiveStops)
{
    const ByteVector two = joined({{0xC7}, repeated(128, 'x'), {0xC6}}); // sectors 1 and 2, bytes 4-133
    const ByteVector whole = archive_of(two);
    const std::string two_kept = "Sectors 1–2 were unpacked from it; whatever it held after them is lost";
    const std::string none_kept = "Nothing could be unpacked from it";
    struct Case {
        std::string name;
        ByteVector archive;
        std::string damage;
        std::size_t decoded;
    };
    const std::vector<Case> cases = {
        {"cut inside a record", ByteVector(whole.begin(), whole.begin() + 100),
            "the DCM archive is cut short: it ends at byte 100, inside the record for sector 1. " + none_kept, 0},
        {"a record type that DCM does not have", archive_of(joined({two, {0xC9}})),
            "the DCM archive is damaged at byte 134: a record of type $49, which DCM does not have, for sector 3. "
                + two_kept,
            2},
        {"a second pass numbered 3", joined({{0xFA, 0x01, 0x01, 0x00}, two, {0x45, 0xFA, 0x83, 0x03, 0x00, 0x45}}),
            "the DCM archive is damaged at byte 135: its pass 2 is numbered 3. " + two_kept, 2},
        {"a second pass of another density",
            joined({{0xFA, 0x01, 0x01, 0x00}, two, {0x45, 0xFA, 0xA2, 0x03, 0x00, 0x45}}),
            "the DCM archive is damaged at byte 135: its pass 2 is of double density, its first of single. " + two_kept,
            2},
        {"a second pass of no density", joined({{0xFA, 0x01, 0x01, 0x00}, two, {0x45, 0xFA, 0xE2, 0x03, 0x00, 0x45}}),
            "the DCM archive is damaged at byte 135: its pass 2 gives a density that DCM does not have. " + two_kept,
            2},
        {"no last pass", joined({{0xF9, 0x01, 0x01, 0x00}, two, {0x45}}),
            "the DCM archive is cut short: it ends at byte 135, where its next pass should begin. " + two_kept, 2},
        {"no sector at all", {0xFA, 0x81, 0x01, 0x00, 0x45}, "", 0},
        {"a sector past the enhanced density's 1040", {0xFA, 0xC1, 0x11, 0x04, 0xC6, 0x45},
            "the DCM archive is damaged at byte 4: a record for sector 1041, outside sectors 1–1040. " + none_kept, 0},
        // A record's sector number of 0 would put it before the disk's first.
        {"a record for sector 0", archive_of(joined({{0x47}, repeated(128, 'x'), {0, 0, 0xC6}})),
            "the DCM archive is damaged at byte 135: a record for sector 0, outside sectors 1–9999. Sector 1 was "
            "unpacked from it; whatever it held after is lost",
            1},
        {"a $41 record that reaches byte 128", archive_of(joined({two, {0xC1, 128}, repeated(129, 'a')})),
            "the DCM archive is damaged at byte 134: a record of type $41 changes bytes up to 128, past the sector's "
            "end, for sector 3. "
                + two_kept,
            2},
        {"a $43 block that ends before it starts", archive_of(joined({{0xC3, 10}, repeated(10, 'a'), {5, 'z'}})),
            "the DCM archive is damaged at byte 4: a record of type $43 has a block that ends at 5, not between 10 "
            "and 128, for sector 1. "
                + none_kept,
            0},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(harlune::looks_like_dcm(test.archive)) << test.name;
        const UnpackedDcm unpacked = harlune::unpack_dcm(test.archive);
        EXPECT_EQ(unpacked.damage, test.damage) << test.name;
        EXPECT_EQ(unpacked.sectors_decoded, test.decoded) << test.name;
        // Bits 5-6 of the first pass's second byte: 2 for enhanced density.
        EXPECT_EQ(unpacked.sector_count, (test.archive[1] >> 5U & 3U) == 2 ? 1040U : 720U) << test.name;
        if (test.decoded > 1) {
            EXPECT_TRUE(sector_of(unpacked, 2) == repeated(128, 'x')) << test.name;
        }
        if (!test.damage.empty()) {
            EXPECT_EQ(unpacked.sectors.size(), test.decoded * 128) << test.name;
        }
        const harlune::DiskImage read = harlune::read_disk_image(test.archive);
        EXPECT_EQ(read.container, "DCM") << test.name;
        EXPECT_EQ(read.damage, "") << test.name;
        EXPECT_EQ(read.error,
            test.damage.empty()     ? "the DCM archive holds no sectors"
                : test.decoded == 0 ? test.damage
                                    : test.damage + ". What was unpacked holds no disk directory that can be read")
            << test.name;
    }
}

// Where a damaged archive leaves a disk that still reads, the image says what the archive lost, and
// a file that reaches a sector after the last decoded is damaged: the sample disks, DOS 2's and
// SpartaDOS's, packed and cut inside the record of their last file's last sector.
TEST(Dcm, ReadsWhatADamagedArchiveLeaves)
{
    struct Case {
        std::string name;
        ByteVector sectors;
        std::vector<harlune::DiskEntry> expected;
        std::vector<std::size_t> cut_file; // its data sectors
        std::size_t room; // the bytes of a data sector
        std::string main_damage; // the SpartaDOS main directory's
    };
    const harlune::test::SampleDisk dos20s = harlune::test::sample_disks().front();
    const auto sparta = harlune::test::sparta_samples().front();
    const auto data_of = [](const ByteVector& atr) { return ByteVector(atr.begin() + 16, atr.end()); };
    // The main directory's entry 6, LAST.COM's, named in a control code, at byte 6 * 23 + 6 of the
    // directory, byte 16 of its second sector: the entries after it are not read.
    harlune::test::SpartaWriter broken = sparta.writer;
    const std::span<unsigned char> main_map = broken.sector(broken.main_directory);
    broken.sector(main_map[6] | std::size_t{main_map[7]} << 8U)[16] = 0x01;
    const std::vector<Case> cases{
        {"dos20s", dos20s.writer.xfd(), dos20s.expected, dos20s.chains.at("GAME.COM"), 125, ""},
        {"spartados", data_of(sparta.writer.atr()), sparta.expected, sparta.files.at("GAMES/OLD/OLD.LST").data, 128,
            ""},
        {"spartados, its main directory damaged too", data_of(broken.atr()), sparta.expected,
            sparta.files.at("GAMES/OLD/OLD.LST").data, 128,
            "The main directory is damaged: entry 6 of its directory has a name of unprintable characters"},
    };
    for (const Case& test : cases) {
        const harlune::test::PackedDcm packed = harlune::test::pack_dcm(test.sectors, 128, 0, 2);
        const std::size_t lost = test.cut_file.back();
        const ByteVector archive(packed.archive.begin(),
            packed.archive.begin() + static_cast<std::ptrdiff_t>(packed.record_at.at(lost) + 1));
        const harlune::DiskImage read = harlune::read_disk_image(archive);
        ASSERT_EQ(read.error, "") << test.name;
        EXPECT_EQ(read.density, "single density") << test.name;
        const std::string unpacked = "Sectors 1–" + std::to_string(std::prev(packed.record_at.find(lost))->first);
        EXPECT_EQ(read.damage,
            "the DCM archive is cut short: it ends at byte " + std::to_string(archive.size())
                + ", inside the record for sector " + std::to_string(lost) + ". " + unpacked
                + " were unpacked from it; whatever it held after them is lost"
                + (test.main_damage.empty() ? "" : ". " + test.main_damage))
            << test.name;
        std::map<std::string, const harlune::DiskEntry*> read_paths;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            read_paths[harlune::path_of(read.entries, i)] = &read.entries[i];
        }
        for (std::size_t i = 0; i < test.expected.size(); ++i) {
            const std::string path = harlune::path_of(test.expected, i);
            const bool listed = test.main_damage.empty() || path != "LAST.COM";
            ASSERT_EQ(read_paths.count(path), listed ? 1U : 0U) << test.name << ", " << path;
            if (!listed) {
                continue;
            }
            const harlune::DiskEntry& entry = *read_paths.at(path);
            const bool cut = entry.name == "GAME.COM" || entry.name == "OLD.LST";
            EXPECT_EQ(entry.damage, cut ? "sector " + std::to_string(lost) + " is missing: the image is truncated" : "")
                << test.name << ", " << path;
            std::vector<unsigned char> kept = test.expected[i].bytes;
            kept.resize(cut ? (test.cut_file.size() - 1) * test.room : kept.size());
            EXPECT_TRUE(entry.bytes == kept) << test.name << ", " << path;
        }
    }
}

TEST(Dcm, TellsAnArchiveByItsFirstPassHeader)
{
    EXPECT_TRUE(harlune::looks_like_dcm(ByteVector{0xFA, 0x21, 0x01, 0x00}));
    EXPECT_TRUE(harlune::looks_like_dcm(ByteVector{0xF9, 0xC1, 0x01, 0x00}));
    EXPECT_FALSE(harlune::looks_like_dcm(ByteVector{0xFA, 0x02, 0x01, 0x00})) << "pass 2 first";
    EXPECT_FALSE(harlune::looks_like_dcm(ByteVector{0xFA, 0x61, 0x01, 0x00})) << "density 3";
    EXPECT_FALSE(harlune::looks_like_dcm(ByteVector{0xFA, 0x01, 0x00, 0x00})) << "sector 0";
    EXPECT_FALSE(harlune::looks_like_dcm(ByteVector{0x96, 0x02, 0x01, 0x00})) << "an ATR header";
    EXPECT_FALSE(harlune::looks_like_dcm(ByteVector{0xFA, 0x01, 0x01})) << "cut short";
}

} // namespace
