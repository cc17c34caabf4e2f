// The disk writer: made disks read back file for file and hold, byte for byte, what DOS writes;
// files added change only their sectors, their entries and the VTOC; and what cannot be done is
// refused with the reason. The real disks beside the source tree (../shared/corpus/disks) are
// added to where they can be.
#include "dcm_packer.hpp"
#include "disk/read.hpp"
#include "disk_samples.hpp"
#include "report.hpp"
#include "spartados_samples.hpp"
#include "test_bytes.hpp"
#include "writer/disk_writer.hpp"
#include "writer/dos_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using harlune::DiskContainer;
using harlune::DiskLayout;
using harlune::FileToWrite;
using harlune::WrittenImage;

struct NamedBytes {
    std::string name;
    std::vector<unsigned char> bytes;
};

std::vector<FileToWrite> to_write(const std::vector<NamedBytes>& files)
{
    std::vector<FileToWrite> written;
    written.reserve(files.size());
    for (const NamedBytes& file : files) {
        written.push_back({file.name, file.bytes});
    }
    return written;
}

std::vector<unsigned char> pattern(std::size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 31 + seed + i / 251);
    }
    return bytes;
}

std::size_t word_at(std::span<const unsigned char> bytes, std::size_t at)
{
    return bytes[at] | std::size_t{bytes[at + 1]} << 8U;
}

// The sectors of a whole .ATR or .XFD image, as the formats lay them out: after the ATR header,
// where there is one, the three boot sectors in 128 bytes each, or each in a whole sector's room
// where the size of the sectors' bytes is a whole number of sectors, and then the others.
struct Sectors {
    std::span<const unsigned char> data;
    std::size_t sector_size;
    std::size_t sector_count;
    std::size_t boot_slot;

    std::span<const unsigned char> sector(std::size_t n) const
    {
        const std::size_t at = n <= 3 ? (n - 1) * boot_slot : 3 * boot_slot + (n - 4) * sector_size;
        return data.subspan(at, n <= 3 ? 128 : sector_size);
    }
};

Sectors sectors_of(const std::vector<unsigned char>& image)
{
    const bool atr = image.size() >= harlune::test::atr_header_size
        && std::equal(harlune::test::atr_signature.begin(), harlune::test::atr_signature.end(), image.begin());
    const std::span<const unsigned char> data = std::span(image).subspan(atr ? harlune::test::atr_header_size : 0);
    // An XFD image of single or enhanced density is 720 or 1040 sectors of 128 bytes.
    const std::size_t sector_size = atr ? word_at(image, 4) : (image.size() > 1040 * 128 ? 256 : 128);
    const std::size_t size = atr ? (word_at(image, 2) | std::size_t{image[6]} << 16U) * 16 : image.size();
    if (sector_size == 128 || size % sector_size == 0) {
        return {data, sector_size, size / sector_size, sector_size};
    }
    return {data, sector_size, 3 + (size - 3 * 128) / sector_size, 128};
}
// The view would outlive a temporary image.
Sectors sectors_of(std::vector<unsigned char>&& image) = delete;

bool is_free(const Sectors& disk, std::size_t n)
{
    const bool second = disk.sector_count == 1040 && n >= 720;
    const std::size_t at = second ? 84 + (n - 720) / 8 : 10 + n / 8;
    return (unsigned{disk.sector(second ? 1024 : 360)[at]} >> (7 - n % 8) & 1U) != 0;
}

// The sectors of the file in entry i of the top directory, by its links.
std::vector<std::size_t> chain_of(const Sectors& disk, std::size_t i)
{
    const std::span<const unsigned char> entry = disk.sector(361 + i / 8).subspan(i % 8 * 16, 16);
    std::vector<std::size_t> chain;
    const std::size_t tail = disk.sector_size - 3;
    for (std::size_t n = word_at(entry, 3); n != 0 && chain.size() < word_at(entry, 1);) {
        chain.push_back(n);
        n = (disk.sector(n)[tail] & 3U) << 8U | disk.sector(n)[tail + 1];
    }
    return chain;
}

// The read image must hold these files, whole, and nothing else.
void expect_files(
    const std::vector<unsigned char>& image, const std::vector<NamedBytes>& files, const std::string& context)
{
    const harlune::DiskImage read = harlune::read_disk_image(image);
    ASSERT_EQ(read.error, "") << context;
    ASSERT_EQ(read.entries.size(), files.size()) << context;
    for (const NamedBytes& file : files) {
        const auto found = std::find_if(read.entries.begin(), read.entries.end(),
            [&](const harlune::DiskEntry& entry) { return entry.name == file.name; });
        ASSERT_NE(found, read.entries.end()) << context << ", " << file.name;
        EXPECT_EQ(found->damage, "") << context << ", " << file.name;
        EXPECT_TRUE(found->bytes == file.bytes) << context << ", " << file.name;
    }
}

struct Made {
    DiskLayout layout;
    DiskContainer container;
    std::size_t image_size;
    std::string density;
    std::size_t total; // the VTOC's count of sectors for files
    std::vector<NamedBytes> files;
};

std::vector<Made> made_cases()
{
    // Sizes at a sector's edge, an empty file, and on DOS 2.5 a file that runs past sector 719.
    const std::vector<NamedBytes> small{{"EMPTY.TXT", {}}, {"ONE.LST", pattern(125, 1)}, {"TWO.LST", pattern(126, 2)},
        {"GAME.BAS", pattern(5000, 3)}, {"README", pattern(253, 4)}, {"DOUBLE.DAT", pattern(254, 5)}};
    std::vector<NamedBytes> large = small;
    large.push_back({"LARGE.TXT", pattern(800 * 125, 6)});
    return {
        {DiskLayout::dos2, DiskContainer::atr, 16 + 720 * 128, "single density", 707, small},
        {DiskLayout::dos2, DiskContainer::xfd, 720 * 128, "single density", 707, small},
        {DiskLayout::dos25, DiskContainer::atr, 16 + 1040 * 128, "enhanced density", 1010, large},
        {DiskLayout::dos25, DiskContainer::xfd, 1040 * 128, "enhanced density", 1010, large},
        {DiskLayout::mydos, DiskContainer::atr, 16 + 3 * 128 + 717 * 256, "double density", 708, large},
        // An XFD image has no header: its size alone tells its sectors, so that in double density
        // the boot sectors take a whole sector's room each, and the image is 720 x 256 bytes.
        {DiskLayout::mydos, DiskContainer::xfd, 720 * 256, "double density", 708, large},
    };
}

TEST(DiskWriter, MakesDisksOfEachLayoutThatReadBackFileForFile)
{
    for (const Made& made : made_cases()) {
        const std::string context = made.density + (made.container == DiskContainer::atr ? " ATR" : " XFD");
        const WrittenImage written = harlune::make_disk(to_write(made.files), made.layout, made.container);
        ASSERT_EQ(written.error, "") << context;
        ASSERT_EQ(written.image.size(), made.image_size) << context;
        expect_files(written.image, made.files, context);
        EXPECT_EQ(harlune::density_shown(harlune::read_disk_image(written.image)), made.density) << context;

        const Sectors disk = sectors_of(written.image);
        const std::span<const unsigned char> vtoc = disk.sector(360);
        EXPECT_EQ(vtoc[0], 2) << context;
        EXPECT_EQ(word_at(vtoc, 1), made.total) << context;
        std::size_t used = 0;
        std::set<std::size_t> held;
        for (std::size_t i = 0; i < made.files.size(); ++i) {
            const std::vector<std::size_t> chain = chain_of(disk, i);
            used += chain.size();
            for (const std::size_t n : chain) {
                EXPECT_EQ(disk.sector(n)[disk.sector_size - 3] >> 2U, i) << context << ", sector " << n;
                held.insert(n);
            }
        }
        std::size_t free = 0;
        for (std::size_t n = 0; n <= disk.sector_count; ++n) {
            const bool for_files = n > 3 && (n < 360 || n > 368) && n <= (made.total == 707 ? 719 : 1023)
                && !(disk.sector_count == 1040 && n == 720) && n <= disk.sector_count;
            if (n <= (disk.sector_count == 1040 ? 1023 : 719 + (made.total == 708 ? 1 : 0))) {
                EXPECT_EQ(is_free(disk, n), for_files && !held.contains(n)) << context << ", sector " << n;
            }
            free += for_files && !held.contains(n) ? 1U : 0U;
        }
        EXPECT_EQ(free, made.total - used) << context;
        const std::size_t counted
            = word_at(vtoc, 3) + (disk.sector_count == 1040 ? word_at(disk.sector(1024), 122) : 0);
        EXPECT_EQ(counted, free) << context;
        // The boot sector boots nothing: one sector at $0700, whose code at +6 is CLC, RTS.
        const std::vector<unsigned char> boot{0x00, 0x01, 0x00, 0x07, 0x07, 0x07, 0x18, 0x60};
        EXPECT_TRUE(std::equal(boot.begin(), boot.end(), disk.sector(1).begin())) << context;
    }
}

// Byte for byte as DOS 2.0S lays out two files on an empty disk.
TEST(DiskWriter, WritesChainsEntriesAndTheVtocAsDos)
{
    const std::vector<NamedBytes> files{{"A.TXT", pattern(126, 7)}, {"B", {}}};
    const WrittenImage written = harlune::make_disk(to_write(files), DiskLayout::dos2, DiskContainer::xfd);
    ASSERT_EQ(written.error, "");
    const Sectors disk = sectors_of(written.image);
    const std::span<const unsigned char> directory = disk.sector(361);
    const std::vector<unsigned char> first{0x42, 2, 0, 4, 0, 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'T', 'X', 'T'};
    const std::vector<unsigned char> second{0x42, 1, 0, 6, 0, 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), directory.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), directory.begin() + 16));
    EXPECT_EQ(directory[32], 0);
    // File number 0 in the high six bits, then the link and the count; file 1's number is 4 >> 2.
    EXPECT_EQ(std::vector<unsigned char>(disk.sector(4).begin() + 125, disk.sector(4).end()),
        (std::vector<unsigned char>{0, 5, 125}));
    EXPECT_EQ(std::vector<unsigned char>(disk.sector(5).begin() + 125, disk.sector(5).end()),
        (std::vector<unsigned char>{0, 0, 1}));
    EXPECT_EQ(std::vector<unsigned char>(disk.sector(6).begin() + 125, disk.sector(6).end()),
        (std::vector<unsigned char>{4, 0, 0}));
    const std::span<const unsigned char> vtoc = disk.sector(360);
    EXPECT_EQ(word_at(vtoc, 1), 707U);
    EXPECT_EQ(word_at(vtoc, 3), 704U);
    // Sectors 0-6 used, 7 free; 360-367 used; 368 used, 369-375 free; 712-719 free.
    EXPECT_EQ(vtoc[10], 0x01);
    EXPECT_EQ(vtoc[11], 0xFF);
    EXPECT_EQ(vtoc[55], 0x00);
    EXPECT_EQ(vtoc[56], 0x7F);
    EXPECT_EQ(vtoc[99], 0xFF);
}

// A DOS 2.5 file that fills sectors 4-719 goes on at 721, past the 720 that DOS 2.5 leaves out, is
// flagged $03, and the second VTOC counts and maps it; MyDOS takes sector 720 itself.
TEST(DiskWriter, LaysOutTheSectorsPast719AsDos25AndMydos)
{
    const std::vector<NamedBytes> dos25{{"BIG.DAT", pattern(709 * 125, 8)}, {"SMALL.DAT", pattern(10, 9)}};
    const WrittenImage enhanced = harlune::make_disk(to_write(dos25), DiskLayout::dos25, DiskContainer::atr);
    ASSERT_EQ(enhanced.error, "");
    expect_files(enhanced.image, dos25, "DOS 2.5");
    Sectors disk = sectors_of(enhanced.image);
    std::vector<std::size_t> chain = chain_of(disk, 0);
    ASSERT_EQ(chain.size(), 709U);
    EXPECT_EQ(chain[706], 719U);
    EXPECT_EQ(chain[707], 721U);
    EXPECT_EQ(chain[708], 722U);
    EXPECT_EQ(disk.sector(361)[0], 0x03);
    EXPECT_EQ(disk.sector(361)[16], 0x03);
    const std::span<const unsigned char> vtoc = disk.sector(360);
    const std::span<const unsigned char> second = disk.sector(1024);
    EXPECT_EQ(word_at(vtoc, 1), 1010U);
    EXPECT_EQ(word_at(vtoc, 3), 0U);
    EXPECT_EQ(word_at(second, 122), 303U - 3U);
    EXPECT_EQ(second[84], 0x0F); // 720 kept out, 721-723 used, 724-727 free
    EXPECT_TRUE(std::equal(vtoc.begin() + 16, vtoc.begin() + 100, second.begin()));

    const WrittenImage low
        = harlune::make_disk(to_write({{"SMALL.DAT", pattern(10, 9)}}), DiskLayout::dos25, DiskContainer::atr);
    EXPECT_EQ(sectors_of(low.image).sector(361)[0], 0x42);

    const std::vector<NamedBytes> mydos{{"FULL.DAT", pattern(708 * 253, 10)}};
    const WrittenImage full = harlune::make_disk(to_write(mydos), DiskLayout::mydos, DiskContainer::atr);
    ASSERT_EQ(full.error, "");
    expect_files(full.image, mydos, "MyDOS");
    disk = sectors_of(full.image);
    chain = chain_of(disk, 0);
    EXPECT_EQ(chain.back(), 720U);
    EXPECT_EQ(disk.sector(361)[0], 0x42);
    EXPECT_EQ(word_at(disk.sector(360), 3), 0U);
}

// GCC 12 warns, wrongly, of overlapping copies in a literal + std::string.
std::string concatenated(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts) {
        text.append(part);
    }
    return text;
}

std::vector<NamedBytes> numbered(std::size_t count, std::size_t size, const std::string& prefix = "F")
{
    std::vector<NamedBytes> files;
    for (std::size_t i = 0; i < count; ++i) {
        files.push_back({concatenated({prefix, std::to_string(i), ".DAT"}), pattern(size, static_cast<unsigned>(i))});
    }
    return files;
}

TEST(DiskWriter, RefusesWhatDoesNotFitBeforeMakingAnything)
{
    struct Case {
        DiskLayout layout;
        std::vector<NamedBytes> files;
        std::string error; // "" when it fits
    };
    const std::vector<Case> cases{
        {DiskLayout::dos2, {{"ALL.DAT", pattern(707 * 125, 1)}}, ""},
        {DiskLayout::dos2, {{"ALL.DAT", pattern(707 * 125 + 1, 1)}},
            "The files take 708 sectors, and a DOS 2.0S disk has 707 free: make a DOS 2.5 or MyDOS disk, which hold "
            "more, or put some files on a second disk."},
        {DiskLayout::dos25, {{"ALL.DAT", pattern(1010 * 125, 1)}}, ""},
        {DiskLayout::dos25, {{"ALL.DAT", pattern(1010 * 125 + 1, 1)}},
            "The files take 1011 sectors, and a DOS 2.5 disk has 1010 free: put some files on a second disk."},
        {DiskLayout::mydos, {{"ALL.DAT", pattern(708 * 253, 1)}}, ""},
        {DiskLayout::mydos, {{"ALL.DAT", pattern(708 * 253 + 1, 1)}},
            "The files take 709 sectors, and a MyDOS disk has 708 free: put some files on a second disk."},
        {DiskLayout::dos2, numbered(64, 1), ""},
        {DiskLayout::dos2, numbered(65, 1),
            "65 files are more than the 64 that a DOS directory holds: put the others on a second disk."},
        {DiskLayout::dos2, {{"game.bas", {}}},
            "game.bas is not a DOS name (up to eight letters and digits, the first a letter, then up to three after "
            "a dot): rename it as the proposed DOS names do."},
        {DiskLayout::dos2, {{"GAME.BAS", {}}, {"GAME.BAS", {}}},
            "Two files would be named GAME.BAS on the disk: give each its own name."},
    };
    for (const Case& test : cases) {
        const WrittenImage written = harlune::make_disk(to_write(test.files), test.layout, DiskContainer::atr);
        EXPECT_EQ(written.error, test.error) << test.files.size() << " files";
        if (test.error.empty()) {
            expect_files(written.image, test.files, test.error);
        } else {
            EXPECT_TRUE(written.image.empty());
        }
    }
}

std::vector<unsigned char> with_byte(
    std::vector<unsigned char> image, std::size_t sector, std::size_t at, unsigned value)
{
    const Sectors disk = sectors_of(image);
    image[static_cast<std::size_t>(disk.sector(sector).data() - image.data()) + at] = static_cast<unsigned char>(value);
    return image;
}

std::vector<unsigned char> sample_named(const std::string& name)
{
    const std::vector<harlune::test::SampleDisk> samples = harlune::test::sample_disks();
    return std::find_if(samples.begin(), samples.end(), [&](const auto& disk) {
        return disk.name == name;
    })->writer.atr();
}

const std::string make_new = ", so no files can be added to it: make a new disk from its files instead.";

// Every sector of after that differs from before is one of the added files' or holds their
// entries or the VTOC, and in those only the entries, the free counts and the map differ.
void expect_only_added(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after,
    const std::vector<NamedBytes>& added, const std::string& context)
{
    ASSERT_EQ(after.size(), before.size()) << context;
    const std::size_t header = before[0] == 0x96 && before[1] == 0x02 ? 16 : 0;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(header), after.begin()))
        << context;
    const Sectors old_disk = sectors_of(before);
    const Sectors disk = sectors_of(after);
    std::set<std::size_t> new_sectors;
    std::set<std::size_t> new_entries;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::span<const unsigned char> entry = disk.sector(361 + i / 8).subspan(i % 8 * 16, 16);
        const std::span<const unsigned char> old_entry = old_disk.sector(361 + i / 8).subspan(i % 8 * 16, 16);
        if (!std::equal(entry.begin(), entry.end(), old_entry.begin())) {
            new_entries.insert(i);
            for (const std::size_t n : chain_of(disk, i)) {
                EXPECT_TRUE(is_free(old_disk, n)) << context << ", sector " << n << " was not free";
                EXPECT_FALSE(is_free(disk, n)) << context << ", sector " << n << " is still free";
                new_sectors.insert(n);
            }
        }
    }
    EXPECT_EQ(new_entries.size(), added.size()) << context;
    const bool enhanced = disk.sector_count == 1040;
    for (std::size_t n = 1; n <= disk.sector_count; ++n) {
        const std::span<const unsigned char> now = disk.sector(n);
        const std::span<const unsigned char> then = old_disk.sector(n);
        for (std::size_t at = 0; at < now.size(); ++at) {
            if (now[at] == then[at] || new_sectors.contains(n)) {
                continue;
            }
            const bool entry = n >= 361 && n <= 368 && new_entries.contains((n - 361) * 8 + at / 16);
            const bool vtoc = n == 360 && (at == 3 || at == 4 || at >= 10);
            const bool second_vtoc = enhanced && n == 1024 && at < 124;
            EXPECT_TRUE(entry || vtoc || second_vtoc) << context << ", sector " << n << " byte " << at;
        }
    }
    // DOS 2.5's second VTOC repeats the first's map of sectors 48-719 in its bytes 0-83.
    if (enhanced) {
        EXPECT_TRUE(
            std::equal(disk.sector(360).begin() + 16, disk.sector(360).begin() + 100, disk.sector(1024).begin()))
            << context;
    }
    std::size_t freed_before = word_at(old_disk.sector(360), 3) + (enhanced ? word_at(old_disk.sector(1024), 122) : 0);
    std::size_t free_now = word_at(disk.sector(360), 3) + (enhanced ? word_at(disk.sector(1024), 122) : 0);
    EXPECT_EQ(free_now + new_sectors.size(), freed_before) << context;
}

// The old entries stay as they were read, and the added files read back whole beside them.
void expect_added(
    const std::vector<unsigned char>& before, const std::vector<NamedBytes>& added, const std::string& context)
{
    const WrittenImage written = harlune::add_files(before, to_write(added));
    ASSERT_EQ(written.error, "") << context;
    const harlune::DiskImage old_read = harlune::read_disk_image(before);
    const harlune::DiskImage read = harlune::read_disk_image(written.image);
    ASSERT_EQ(read.error, "") << context;
    ASSERT_EQ(read.entries.size(), old_read.entries.size() + added.size()) << context;
    // New entries at the top come before the folders' entries, whose indexes move: paths do not.
    for (std::size_t i = 0; i < old_read.entries.size(); ++i) {
        const std::string path = harlune::path_of(old_read.entries, i);
        std::size_t at = 0;
        while (at < read.entries.size() && harlune::path_of(read.entries, at) != path) {
            ++at;
        }
        ASSERT_LT(at, read.entries.size()) << context << ", " << path;
        EXPECT_TRUE(read.entries[at].bytes == old_read.entries[i].bytes) << context << ", " << path;
        EXPECT_EQ(read.entries[at].damage, "") << context << ", " << path;
    }
    for (const NamedBytes& file : added) {
        EXPECT_NE(std::find_if(read.entries.begin(), read.entries.end(),
                      [&](const harlune::DiskEntry& entry) {
                          return entry.name == file.name && entry.folder == harlune::top_folder
                              && entry.bytes == file.bytes && entry.damage.empty();
                      }),
            read.entries.end())
            << context << ", " << file.name;
    }
    expect_only_added(before, written.image, added, context);
}

const std::vector<NamedBytes> to_add{{"NEW.TXT", pattern(300, 11)}, {"NEW2.DAT", pattern(4000, 12)}, {"NIL", {}}};

TEST(DiskWriter, AddsFilesChangingOnlyTheirSectorsEntriesAndTheVtoc)
{
    for (const harlune::test::SampleDisk& sample : harlune::test::sample_disks()) {
        if (sample.name == "mydos-large" || sample.name == "damaged") {
            continue; // refused below
        }
        expect_added(sample.writer.atr(), to_add, sample.name + " as ATR");
        expect_added(sample.writer.xfd(), to_add, sample.name + " as XFD");
    }
    for (const Made& made : made_cases()) {
        const WrittenImage written = harlune::make_disk(to_write(made.files), made.layout, made.container);
        expect_added(written.image, to_add, "made " + made.density);
        // And once more onto what was added, as a second session would.
        const WrittenImage once = harlune::add_files(written.image, to_write(to_add));
        expect_added(once.image, {{"THIRD.TXT", pattern(999, 13)}}, "made " + made.density + ", added twice");
    }
    // A DOS 2.5 disk whose sectors 48-719 are not all used, so that the files added change both
    // maps of them; and a file at the top named as one inside a MyDOS folder.
    harlune::test::DiskWriter dos25(harlune::test::dos25_enhanced);
    dos25.add_file(harlune::test::top_directory, "FIRST.DAT", pattern(60 * 125, 14));
    expect_added(dos25.atr(), to_add, "DOS 2.5 with room below 720");
    expect_added(sample_named("mydos"), {{"GAME.LST", pattern(10, 15)}}, "MyDOS, GAMES/GAME.LST at the top");
    // DOS 2.0S's deleted entry is taken again, as DOS takes it: the first new file is number 2.
    const WrittenImage added = harlune::add_files(harlune::test::sample_disks().front().writer.atr(), to_write(to_add));
    ASSERT_EQ(added.error, "");
    const Sectors disk = sectors_of(added.image);
    EXPECT_EQ(disk.sector(361)[32], 0x42);
    EXPECT_EQ(disk.sector(361)[37], 'N');
}

// Each refusal comes with its code, which front ends read, before anything is written; the
// reasons that why_cannot_add gives are add_files's.
TEST(DiskWriter, RefusesDisksThatItCannotAddTo)
{
    const std::vector<harlune::test::SampleDisk> samples = harlune::test::sample_disks();
    const std::vector<unsigned char> dos20s = sample_named("dos20s");
    const std::vector<unsigned char> dos25 = sample_named("dos25");
    const Sectors disk = sectors_of(dos20s);
    const std::size_t first_used = word_at(disk.sector(361), 3 + 16);
    const WrittenImage full
        = harlune::make_disk(to_write({{"ALL.DAT", pattern(707 * 125, 1)}}), DiskLayout::dos2, DiskContainer::atr);
    const WrittenImage full25
        = harlune::make_disk(to_write({{"ALL.DAT", pattern(1010 * 125, 1)}}), DiskLayout::dos25, DiskContainer::atr);
    const WrittenImage sixty = harlune::make_disk(to_write(numbered(60, 1)), DiskLayout::dos2, DiskContainer::atr);
    const WrittenImage three = harlune::make_disk(to_write(numbered(3, 1)), DiskLayout::dos2, DiskContainer::atr);
    const WrittenImage empty = harlune::make_disk({}, DiskLayout::dos2, DiskContainer::atr);
    // Entry 4 (GAME.BAS) as never used: DOS reads no further, so GAME.COM in entry 5 is not there.
    const std::vector<unsigned char> hidden = with_byte(dos20s, 361, 4 * 16, 0);
    // Cut after sector 600, where no file reaches, while the ATR header gives 720 sectors.
    std::vector<unsigned char> cut = three.image;
    cut.resize(16 + 600 * 128);
    using harlune::AddRefusal;
    struct Case {
        std::string what;
        std::vector<unsigned char> image;
        std::vector<NamedBytes> files;
        AddRefusal refusal; // none where only these files do not fit
        std::string error;
    };
    std::vector<Case> cases{
        {"a damaged file", sample_named("damaged"), to_add, AddRefusal::damaged,
            concatenated({"A file on this disk is damaged (the chain of sectors loops back to sector ",
                std::to_string(samples.back().chains.at("MANY.LST")[0]), ")", make_new})},
        {"a used sector marked free",
            with_byte(
                dos20s, 360, 10 + first_used / 8, disk.sector(360)[10 + first_used / 8] | 0x80U >> first_used % 8),
            to_add, AddRefusal::vtoc,
            concatenated({"This disk's VTOC disagrees with its files (it marks sector ", std::to_string(first_used),
                " as free, yet the disk uses it)", make_new})},
        {"a free count that is not the map's", with_byte(dos20s, 360, 3, disk.sector(360)[3] + 1U), to_add,
            AddRefusal::vtoc,
            concatenated({"This disk's VTOC disagrees with its files (it counts ",
                std::to_string(word_at(disk.sector(360), 3) + 1), " free sectors, yet its map marks ",
                std::to_string(word_at(disk.sector(360), 3)), ")", make_new})},
        {"a second VTOC that miscounts", with_byte(dos25, 1024, 122, sectors_of(dos25).sector(1024)[122] + 1U), to_add,
            AddRefusal::vtoc,
            concatenated({"This disk's VTOC disagrees with its files (the second VTOC, in sector 1024, counts ",
                std::to_string(word_at(sectors_of(dos25).sector(1024), 122) + 1), " free sectors, yet its map marks ",
                std::to_string(word_at(sectors_of(dos25).sector(1024), 122)), ")", make_new})},
        // Bit 0 of the second VTOC's byte 0 is sector 55 in its copy of the map of 48-719.
        {"two maps of 48-719 that differ", with_byte(dos25, 1024, 0, sectors_of(dos25).sector(1024)[0] ^ 1U), to_add,
            AddRefusal::vtoc,
            "This disk's VTOC disagrees with its files (its two maps of sectors 48–719, in sectors 360 and 1024, "
            "differ)"
                + make_new},
        // As real disk 05: the total of an enhanced-density disk on 720 sectors.
        {"a VTOC total wrong for the size", with_byte(with_byte(dos20s, 360, 1, 1010 & 0xFF), 360, 2, 1010 >> 8),
            to_add, AddRefusal::layout,
            "This disk's VTOC gives code 2 and 1010 sectors for files, not what DOS 2.0S, DOS 2.5 or MyDOS write on a "
            "disk of single density"
                + make_new},
        {"MyDOS's map in two sectors", sample_named("mydos-large"), to_add, AddRefusal::layout,
            "Files can be added only to a disk of 720 sectors (of 128 or 256 bytes) or of 1040 sectors of 128 bytes, "
            "and this image holds 1440 sectors of 256 bytes: make a new disk from its files instead."},
        {"a cut image", cut, {{"BIG.DAT", pattern(650 * 125, 2)}}, AddRefusal::cut,
            "The image is cut short: it ends before sector 601 of its 720, so no files can be added to it; make a new "
            "disk from its files instead."},
        // What a boot game's loader reads, in sectors 4 and 5, which the VTOC calls free.
        {"a boot disk", with_byte(with_byte(empty.image, 4, 0, 0xA9), 5, 127, 0x60), to_add, AddRefusal::boot_disk,
            "This is a boot disk whose program uses sectors outside the directory, so files added would be written "
            "over it: make a new disk instead."},
        {"no empty sector", full.image, {{"ONE.TXT", {}}}, AddRefusal::full,
            "This disk has no empty sector left, so no files can be added to it: put them on a new disk."},
        // Sector 720, which DOS 2.0S cannot reach and DOS 2.5 leaves out, is never a file's.
        {"DOS 2.0S's sector 720 marked free", with_byte(full.image, 360, 100, 0x80), {{"ONE.TXT", {}}},
            AddRefusal::full,
            "This disk has no empty sector left, so no files can be added to it: put them on a new disk."},
        {"DOS 2.5's sector 720 marked free and counted",
            with_byte(
                with_byte(full25.image, 1024, 84, sectors_of(full25.image).sector(1024)[84] | 0x80U), 1024, 122, 1),
            {{"ONE.TXT", {}}}, AddRefusal::full,
            "This disk has no empty sector left, so no files can be added to it: put them on a new disk."},
        {"no free entry before a hidden one", with_byte(three.image, 361, 16, 0), to_add, AddRefusal::full,
            "This disk's directory has no entry left for a new file, so no files can be added to it: put them on a "
            "new disk."},
        {"one free entry before a hidden one", hidden, numbered(2, 1, "G"), AddRefusal::none,
            "The disk's directory has room for 1 more files, not 2: put the others on a new disk."},
        {"a directory with room for 4", sixty.image, numbered(5, 1, "G"), AddRefusal::none,
            "The disk's directory has room for 4 more files, not 5: put the others on a new disk."},
        {"more than the empty sectors", three.image, {{"ALL.DAT", pattern(705 * 125, 1)}}, AddRefusal::none,
            "The files take 705 sectors, and this disk has 704 empty: leave some out, or put them on a new disk."},
        {"a name already there", dos20s, {{"GAME.BAS", {}}}, AddRefusal::none,
            "Two files would be named GAME.BAS on the disk: give each its own name."},
        {"not a disk", std::vector<unsigned char>(1000), to_add, AddRefusal::unreadable,
            "This image cannot be read (neither an ATR image nor an XFD image (an XFD image is 92160, 133120, 183936 "
            "or 184320 bytes)), so no files can be added to it."},
    };
    cases.push_back({"a DCM archive", harlune::test::pack_dcm(samples.front().writer.xfd(), 128, 0, 1).archive, to_add,
        AddRefusal::dcm,
        "This is a DCM archive, a disk packed by DiskComm, and files can be added only to an ATR or XFD image: make a "
        "new disk from its files instead."});
    for (const harlune::test::SpartaSample& sparta : harlune::test::sparta_samples()) {
        cases.push_back({sparta.name, sparta.writer.atr(sparta.short_boot), to_add, AddRefusal::spartados,
            concatenated({"This is a ", sparta.file_system,
                " disk: files can be added only to a disk of Atari DOS 2.0S, DOS 2.5 or MyDOS; make a new disk "
                "instead."})});
    }
    for (const Case& test : cases) {
        const harlune::AddAnswer answer = harlune::why_cannot_add(test.image, harlune::read_disk_image(test.image));
        EXPECT_EQ(answer.refusal, test.refusal) << test.what;
        EXPECT_EQ(answer.reason, test.refusal == AddRefusal::none ? "" : test.error) << test.what;
        EXPECT_EQ(answer.warning, "") << test.what;
        const WrittenImage written = harlune::add_files(test.image, to_write(test.files));
        EXPECT_EQ(written.error, test.error) << test.what;
        EXPECT_TRUE(written.image.empty()) << test.what;
    }
    // The images that were refused can still take what fits: the refusals are of these cases.
    EXPECT_EQ(harlune::add_files(sixty.image, to_write(numbered(4, 1, "G"))).error, "");
    EXPECT_EQ(harlune::add_files(three.image, to_write({{"ALL.DAT", pattern(704 * 125, 1)}})).error, "");
    expect_added(hidden, {{"NEW.TXT", pattern(10, 1)}}, "one free entry before a hidden one");
}

// Some DOS 2 clones put a file in the directory's sectors past the one where it ends (its first
// never-used entry): no new entry goes into such a sector, nor ends the directory in it.
TEST(DiskWriter, TakesNoEntryInADirectorySectorThatAFileHolds)
{
    harlune::test::DiskWriter writer(harlune::test::dos20s_single);
    writer.add_file(harlune::test::top_directory, "A.DAT", pattern(300, 1));
    writer.add_file(harlune::test::top_directory, "B.DAT", pattern(10, 2));
    // C.DAT, entry 2, in sector 363, which holds zeros where entries' flags would be.
    const std::vector<unsigned char> in_directory(125, 0);
    const std::span<unsigned char> entry = writer.sector(361).subspan(2 * 16, 16);
    entry[0] = 0x42;
    harlune::test::put_word(entry, 1, 1);
    harlune::test::put_word(entry, 3, 363);
    harlune::test::put_padded_name(entry, 5, "C.DAT");
    writer.sector(363)[125] = 2 << 2U;
    writer.sector(363)[127] = 125;
    const std::vector<unsigned char> image = writer.atr();
    const harlune::DiskImage read = harlune::read_disk_image(image);
    ASSERT_EQ(read.entries.size(), 3U);
    if (!read.entries[2].damage.empty()) {
        GTEST_SKIP() << "this reader takes sector 363 for the directory's: " << read.entries[2].damage;
    }
    // Entries 3-14, of sectors 361 and 362; entry 15 must stay never used, to end the directory.
    EXPECT_EQ(harlune::add_files(image, to_write(numbered(13, 1, "G"))).error,
        "The disk's directory has room for 12 more files, not 13: put the others on a new disk.");
    const std::vector<NamedBytes> twelve = numbered(12, 1, "G");
    expect_added(image, twelve, "a file in sector 363");
    const std::vector<unsigned char> added = harlune::add_files(image, to_write(twelve)).image;
    const Sectors after = sectors_of(added);
    EXPECT_EQ(after.sector(362)[7 * 16], 0);
    EXPECT_TRUE(std::equal(in_directory.begin(), in_directory.end(), after.sector(363).begin()));
}

// Sectors that the VTOC calls free but that hold data (a deleted file's, or what a boot program
// reads) are said before adding, and left as they are.
TEST(DiskWriter, WritesOnlyIntoEmptyFreeSectors)
{
    harlune::test::SampleDisk sample = harlune::test::sample_disks().front();
    const std::size_t first_free = sample.writer.next_free;
    std::fill_n(sample.writer.sector(first_free).begin(), 10, 0xEE);
    sample.writer.sector(first_free + 2)[127] = 1;
    const std::vector<unsigned char> image = sample.writer.atr();
    const Sectors before = sectors_of(image);
    ASSERT_TRUE(is_free(before, first_free) && is_free(before, first_free + 2));

    const harlune::AddAnswer answer = harlune::why_cannot_add(image, harlune::read_disk_image(image));
    EXPECT_EQ(answer.refusal, harlune::AddRefusal::none);
    EXPECT_EQ(answer.warning,
        concatenated(
            {"Of this disk's free sectors, 2 hold data, a deleted file's or a program's that reads them itself: "
             "files added go only into the ",
                std::to_string(word_at(before.sector(360), 3) - 2), " empty ones."}));
    expect_added(image, to_add, "free sectors that hold data");
    const WrittenImage added = harlune::add_files(image, to_write(to_add));
    const Sectors after = sectors_of(added.image);
    const std::vector<std::size_t> chain = chain_of(after, 2);
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.front(), first_free + 1);
    EXPECT_EQ(chain[1], first_free + 3);
    for (const std::size_t n : {first_free, first_free + 2}) {
        EXPECT_TRUE(is_free(after, n)) << n;
        EXPECT_TRUE(std::equal(before.sector(n).begin(), before.sector(n).end(), after.sector(n).begin())) << n;
    }
}

std::filesystem::path corpus()
{
    return std::filesystem::path(HARLUNE_CORPUS) / "disks";
}

std::vector<unsigned char> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The real disks, each as SOURCES.md beside them describes it: the Bibo-Assembler disk, laid out
// by BiboDOS as DOS 2.0S does with a VTOC that agrees (162 free, all empty), takes the files,
// changing only what they need; each other disk is refused for what it is.
TEST(DiskWriter, AddsToTheRealDisksThatCanTakeFiles)
{
    using harlune::AddRefusal;
    struct Case {
        std::string file;
        AddRefusal refusal;
        std::string error; // where the reason names a fact of the disk
    };
    const std::vector<Case> cases{
        {"01-spartados3-SpartaDOS_3.2g.atr", AddRefusal::spartados, ""},
        {"02-spartadosx-subdirs-FA_with_Docs.ATR", AddRefusal::spartados, ""},
        {"03-bwdos-BW-DOS_1.31_Medium_Density.atr", AddRefusal::spartados,
            "This is a BW-DOS disk: files can be added only to a disk of Atari DOS 2.0S, DOS 2.5 or MyDOS; make a "
            "new disk instead."},
        {"04-vtoc-code-0-bibodos-gm25.atr", AddRefusal::layout,
            "This disk's VTOC gives code 0 and 707 sectors for files, not what DOS 2.0S, DOS 2.5 or MyDOS write on a "
            "disk of double density"
                + make_new},
        {"05-ed-disk-as-720-sectors-92-05.atr", AddRefusal::layout,
            "This disk's VTOC gives code 2 and 1010 sectors for files, not what DOS 2.0S, DOS 2.5 or MyDOS write on a "
            "disk of single density"
                + make_new},
        {"06-vtoc-total-over-image-trimmed-Polskie_Logo.atr", AddRefusal::layout,
            "Files can be added only to a disk of 720 sectors (of 128 or 256 bytes) or of 1040 sectors of 128 bytes, "
            "and this image holds 512 sectors of 128 bytes: make a new disk from its files instead."},
        // Its first VTOC counts 9 free, which its map (none free below sector 720) belies.
        {"07-dos25-ed-flag-03-23-Kyan_Pascal.atr", AddRefusal::vtoc,
            "This disk's VTOC disagrees with its files (it counts 9 free sectors, yet its map marks 0)" + make_new},
        {"08-dcm-Textpro_1.2a.dcm", AddRefusal::dcm, ""},
        {"10-boot-disk-false-accept-nos.atr", AddRefusal::boot_disk, ""},
        {"11-banner-names-Bibo-Assembler_1.0.xfd", AddRefusal::none, ""},
        {"12-vtoc-total-0-Bank_Street_Writer_s1.atr", AddRefusal::layout,
            "This disk's VTOC gives code 2 and 0 sectors for files, not what DOS 2.0S, DOS 2.5 or MyDOS write on a "
            "disk of single density"
                + make_new},
    };
    for (const Case& test : cases) {
        const std::filesystem::path path = corpus() / test.file;
        if (!std::filesystem::exists(path)) {
            GTEST_SKIP() << "no " << path << " (the shared corpus is absent)";
        }
        const std::vector<unsigned char> image = read_file(path);
        const harlune::AddAnswer answer = harlune::why_cannot_add(image, harlune::read_disk_image(image));
        EXPECT_EQ(answer.refusal, test.refusal) << test.file << ": " << answer.reason;
        EXPECT_EQ(answer.warning, "") << test.file;
        if (!test.error.empty()) {
            EXPECT_EQ(answer.reason, test.error) << test.file;
        }
        const WrittenImage written = harlune::add_files(image, to_write(to_add));
        EXPECT_EQ(written.error, answer.reason) << test.file;
        if (test.refusal == AddRefusal::none) {
            expect_added(image, to_add, test.file);
        } else {
            EXPECT_TRUE(written.image.empty()) << test.file;
        }
    }
}

TEST(DosNames, ProposesAUniqueDosNameForEachWantedName)
{
    const std::vector<std::string> wanted{"game.bas", "GAME.BAS", "Game.bas", "my game.bas", "1942.bas", "readme",
        ".profile", "archive.tar.gz", "\u00DCber-Datei.txt", "dir/sub/x.lst", "C:\\ATARI\\Y.LST", "verylongname.text",
        "LONGNAME.TXT", "longname.txt", "TAKEN.TXT", "", "..."};
    const std::vector<std::string> taken{"TAKEN.TXT"};
    const std::vector<std::string> expected{"GAME.BAS", "GAME1.BAS", "GAME2.BAS", "MYGAME.BAS", "F1942.BAS", "README",
        "FILE.PRO", "ARCHIVET.GZ", "BERDATEI.TXT", "X.LST", "Y.LST", "VERYLONG.TEX", "LONGNAME.TXT", "LONGNAM1.TXT",
        "TAKEN1.TXT", "FILE", "FILE1"};
    EXPECT_EQ(harlune::dos_names(wanted, taken), expected);
    for (const std::string& name : expected) {
        EXPECT_TRUE(harlune::is_dos_name(name)) << name;
    }
    for (const std::string name : {"game.bas", "1A", "ABCDEFGHI", "A.ABCD", "A.B.C", "", "A.", ".BAS", "A B"}) {
        EXPECT_FALSE(harlune::is_dos_name(name)) << name;
    }
}

} // namespace
