// The DCM unpacker: each record type in archives written by hand from the format's description, the
// sample disks packed in several passes, where a damaged archive stops, and how its first header tells one.

#include "archive/dcm.hpp"
#include "dcm_packer.hpp"
#include "disk/read.hpp"
#include "disk_samples.hpp"
#include "named.hpp"
#include "report.hpp"
#include "test_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
        ByteVector records;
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
    };
    for (const Case& test : cases) {
        const UnpackedDcm unpacked = harlune::unpack_dcm(archive_of(test.records));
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
        EXPECT_EQ(read.container, harlune::Container::dcm);
        EXPECT_EQ(harlune::named(read.file_system).shown, disk.file_system) << test.disk;
        EXPECT_EQ(harlune::density_shown(read), disk.density) << test.disk;
        ASSERT_EQ(read.entries.size(), disk.expected.size()) << test.disk;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            EXPECT_EQ(harlune::path_of(read.entries, i), harlune::path_of(disk.expected, i)) << test.disk;
            EXPECT_TRUE(read.entries[i].bytes == disk.expected[i].bytes) << test.disk << ", " << read.entries[i].name;
        }
    }
}

// A damaged archive keeps the sectors decoded before the damage, and says where it stopped.
TEST(Dcm, ReportsWhereADamagedArchiveStops)
{
    const ByteVector two = joined({{0xC7}, repeated(128, 'x'), {0xC6}});
    const ByteVector whole = archive_of(two);
    struct Case {
        std::string name;
        ByteVector archive;
        std::string damage;
        std::size_t decoded;
    };
    const std::vector<Case> cases = {
        {"cut inside a record", ByteVector(whole.begin(), whole.begin() + 100),
            "the DCM archive is damaged at byte 4, in pass 1: the archive ends inside the record, for sector 1; the 0 "
            "sectors decoded before are kept",
            0},
        {"a record type that DCM does not have", archive_of(joined({two, {0xC9}})),
            "the DCM archive is damaged at byte 134, in pass 1: a record of type $49, which DCM does not have, for "
            "sector 3; the 2 sectors decoded before are kept",
            2},
        {"a second pass numbered 3", joined({{0xFA, 0x01, 0x01, 0x00}, two, {0x45, 0xFA, 0x83, 0x03, 0x00, 0x45}}),
            "the DCM archive is damaged at byte 135, in pass 2: the pass's header gives pass 3 of density 0, not pass "
            "2 "
            "of density 0; the 2 sectors decoded before are kept",
            2},
        {"no last pass", joined({{0xF9, 0x01, 0x01, 0x00}, two, {0x45}}),
            "the DCM archive is damaged at byte 135, in pass 2: the archive ends before this pass's header; the 2 "
            "sectors decoded before are kept",
            2},
        {"no sector at all", {0xFA, 0x81, 0x01, 0x00, 0x45}, "", 0},
        {"a sector past the enhanced density's 1040", {0xFA, 0xC1, 0x11, 0x04, 0xC6, 0x45},
            "the DCM archive is damaged at byte 4, in pass 1: a record for sector 1041, outside sectors 1–1040; the 0 "
            "sectors decoded before are kept",
            0},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(harlune::looks_like_dcm(test.archive)) << test.name;
        const UnpackedDcm unpacked = harlune::unpack_dcm(test.archive);
        EXPECT_EQ(unpacked.damage, test.damage) << test.name;
        EXPECT_EQ(unpacked.sectors_decoded, test.decoded) << test.name;
        if (test.decoded > 0) {
            EXPECT_TRUE(sector_of(unpacked, 2) == repeated(128, 'x')) << test.name;
        }
        const harlune::DiskImage read = harlune::read_disk_image(test.archive);
        EXPECT_EQ(read.container, harlune::Container::dcm) << test.name;
        EXPECT_EQ(test.decoded == 0 ? read.error : read.damage,
            test.damage.empty() ? "the DCM archive holds no sectors" : test.damage)
            << test.name;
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
