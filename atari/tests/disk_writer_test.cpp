// The disk writer: made disks read back file for file and hold, byte for byte, what DOS writes;
// files added change only their sectors, their entries and the VTOC; and what cannot be done is
// refused with the reason. The real disks beside the source tree (../shared/corpus/disks) are
// added to where they can be.
#include "dcm_packer.hpp"
#include "disk/read.hpp"
#include "disk_samples.hpp"
#include "named.hpp"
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
        {DiskLayout::dos20s, DiskContainer::atr, 16 + 720 * 128, "single density", 707, small},
        {DiskLayout::dos20s, DiskContainer::xfd, 720 * 128, "single density", 707, small},
        {DiskLayout::dos25, DiskContainer::atr, 16 + 1040 * 128, "enhanced density", 1010, large},
        {DiskLayout::dos25, DiskContainer::xfd, 1040 * 128, "enhanced density", 1010, large},
        {DiskLayout::mydos, DiskContainer::atr, 16 + 3 * 128 + 717 * 256, "double density", 708, large},
        {DiskLayout::mydos, DiskContainer::xfd, 3 * 128 + 717 * 256, "double density", 708, large},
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
    const WrittenImage written = harlune::make_disk(to_write(files), DiskLayout::dos20s, DiskContainer::xfd);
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
        {DiskLayout::dos20s, {{"ALL.DAT", pattern(707 * 125, 1)}}, ""},
        {DiskLayout::dos20s, {{"ALL.DAT", pattern(707 * 125 + 1, 1)}},
            "The files take 708 sectors, and a DOS 2.0S disk has 707 free: make a DOS 2.5 or MyDOS disk, which hold "
            "more, or put some files on a second disk."},
        {DiskLayout::dos25, {{"ALL.DAT", pattern(1010 * 125, 1)}}, ""},
        {DiskLayout::dos25, {{"ALL.DAT", pattern(1010 * 125 + 1, 1)}},
            "The files take 1011 sectors, and a DOS 2.5 disk has 1010 free: put some files on a second disk."},
        {DiskLayout::mydos, {{"ALL.DAT", pattern(708 * 253, 1)}}, ""},
        {DiskLayout::mydos, {{"ALL.DAT", pattern(708 * 253 + 1, 1)}},
            "The files take 709 sectors, and a MyDOS disk has 708 free: put some files on a second disk."},
        {DiskLayout::dos20s, numbered(64, 1), ""},
        {DiskLayout::dos20s, numbered(65, 1),
            "65 files are more than the 64 that a DOS directory holds: put the others on a second disk."},
        {DiskLayout::dos20s, {{"game.bas", {}}},
            "game.bas is not a DOS name (up to eight letters and digits, the first a letter, then up to three after "
            "a dot): rename it as the proposed DOS names do."},
        {DiskLayout::dos20s, {{"GAME.BAS", {}}, {"GAME.BAS", {}}},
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
    // DOS 2.0S's deleted entry is taken again, as DOS takes it: the first new file is number 2.
    const WrittenImage added = harlune::add_files(harlune::test::sample_disks().front().writer.atr(), to_write(to_add));
    ASSERT_EQ(added.error, "");
    const Sectors disk = sectors_of(added.image);
    EXPECT_EQ(disk.sector(361)[32], 0x42);
    EXPECT_EQ(disk.sector(361)[37], 'N');
}

std::vector<unsigned char> with_byte(
    std::vector<unsigned char> image, std::size_t sector, std::size_t at, unsigned value)
{
    const Sectors disk = sectors_of(image);
    image[static_cast<std::size_t>(disk.sector(sector).data() - image.data()) + at] = static_cast<unsigned char>(value);
    return image;
}

TEST(DiskWriter, RefusesDisksThatItCannotAddTo)
{
    const std::vector<harlune::test::SampleDisk> samples = harlune::test::sample_disks();
    const auto named = [&](const std::string& name) {
        return std::find_if(samples.begin(), samples.end(), [&](const auto& disk) {
            return disk.name == name;
        })->writer.atr();
    };
    const std::vector<unsigned char> dos20s = named("dos20s");
    const Sectors disk = sectors_of(dos20s);
    const std::size_t first_used = word_at(disk.sector(361), 3 + 16);
    const WrittenImage full
        = harlune::make_disk(to_write({{"ALL.DAT", pattern(707 * 125, 1)}}), DiskLayout::dos20s, DiskContainer::atr);
    const WrittenImage sixty = harlune::make_disk(to_write(numbered(60, 1)), DiskLayout::dos20s, DiskContainer::atr);
    struct Case {
        std::string what;
        std::vector<unsigned char> image;
        std::vector<NamedBytes> files;
        std::string error;
    };
    std::vector<Case> cases{
        {"a damaged file", named("damaged"), to_add,
            concatenated({"A file on this disk is damaged (the chain of sectors loops back to sector ",
                std::to_string(samples.back().chains.at("MANY.LST")[0]),
                "), so no files can be added to it: make a new disk from its files instead."})},
        {"a used sector marked free",
            with_byte(
                dos20s, 360, 10 + first_used / 8, disk.sector(360)[10 + first_used / 8] | 0x80U >> first_used % 8),
            to_add,
            concatenated({"This disk's VTOC disagrees with its files (it marks sector ", std::to_string(first_used),
                " as free, yet the disk uses it), so no files can be added to it: make a new disk from its files "
                "instead."})},
        {"a free count that is not the map's", with_byte(dos20s, 360, 3, disk.sector(360)[3] + 1U), to_add,
            concatenated({"This disk's VTOC disagrees with its files (it counts ",
                std::to_string(word_at(disk.sector(360), 3) + 1), " free sectors, yet its map marks ",
                std::to_string(word_at(disk.sector(360), 3)),
                "), so no files can be added to it: make a new disk from its files instead."})},
        {"no room", full.image, {{"ONE.TXT", {}}},
            "The files take 1 sectors, and this disk has 0 free: leave some out, or put them on a new disk."},
        {"a directory with room for 4", sixty.image, numbered(5, 1, "G"),
            "The disk's directory has room for 4 more files, not 5: put the others on a new disk."},
        {"a name already there", dos20s, {{"GAME.BAS", {}}},
            "Two files would be named GAME.BAS on the disk: give each its own name."},
        {"MyDOS's map in two sectors", named("mydos-large"), to_add,
            "This disk is not laid out as DOS 2.0S, DOS 2.5 or MyDOS lay out a disk of its size, so no files can be "
            "added to it: make a new disk from its files instead."},
        {"not a disk", std::vector<unsigned char>(1000), to_add,
            "This image cannot be read (neither an ATR image nor an XFD image (an XFD image is 92160, 133120, 183936 "
            "or 184320 bytes)), so no files can be added to it."},
    };
    cases.push_back({"a DCM archive", harlune::test::pack_dcm(samples.front().writer.xfd(), 128, 0, 1).archive, to_add,
        "Files can be added only to an ATR or XFD image, not to a DCM archive: make a new disk instead."});
    for (const harlune::test::SpartaSample& sparta : harlune::test::sparta_samples()) {
        cases.push_back({sparta.name, sparta.writer.atr(sparta.short_boot), to_add,
            concatenated({"This is a ", sparta.file_system,
                " disk: files can be added only to a disk of Atari DOS 2.0S, DOS 2.5 or MyDOS; make a new disk "
                "instead."})});
    }
    for (const Case& test : cases) {
        const WrittenImage written = harlune::add_files(test.image, to_write(test.files));
        EXPECT_EQ(written.error, test.error) << test.what;
        EXPECT_TRUE(written.image.empty()) << test.what;
    }
    // The images that were refused can still take what fits: the refusals are of these cases.
    EXPECT_EQ(harlune::add_files(sixty.image, to_write(numbered(4, 1, "G"))).error, "");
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

// Each real disk that the reader opens whole and whose VTOC agrees takes the files, changing only
// what they need; the others are refused, the SpartaDOS ones among them, and the Kyan Pascal disk
// for the free count in its first VTOC (9), which its map (none free below sector 720) belies.
TEST(DiskWriter, AddsToTheRealDisksThatCanTakeFiles)
{
    if (!std::filesystem::is_directory(corpus())) {
        GTEST_SKIP() << "no real disks at " << corpus() << " (the shared corpus is absent)";
    }
    for (const auto& item : std::filesystem::directory_iterator(corpus())) {
        if (item.path().extension() == ".md") {
            continue;
        }
        const std::string name = item.path().filename().string();
        const std::vector<unsigned char> image = read_file(item.path());
        const harlune::DiskImage read = harlune::read_disk_image(image);
        const bool whole = read.error.empty()
            && std::all_of(
                read.entries.begin(), read.entries.end(), [](const auto& entry) { return entry.damage.empty(); });
        const WrittenImage written = harlune::add_files(image, to_write(to_add));
        // BiboDOS laid out the Bibo-Assembler disk as DOS 2.0S does, and its VTOC agrees (162 free).
        if (name.starts_with("11-")) {
            EXPECT_TRUE(whole) << name;
            EXPECT_EQ(written.error, "") << name;
        }
        if (written.error.empty()) {
            expect_added(image, to_add, name);
            continue;
        }
        EXPECT_TRUE(written.image.empty()) << name;
        if (name.starts_with("07-")) {
            EXPECT_EQ(written.error,
                "This disk's VTOC disagrees with its files (it counts 9 free sectors, yet its map marks 0), so no "
                "files can be added to it: make a new disk from its files instead.");
        } else if (name.starts_with("01-") || name.starts_with("02-") || name.starts_with("03-")) {
            EXPECT_NE(
                written.error.find(read.error.empty() ? harlune::named(read.file_system).shown : "cannot be read"),
                std::string::npos)
                << name << ": " << written.error;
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
