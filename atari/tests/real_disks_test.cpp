// Reads the real disks of ../shared/corpus/disks and checks every file's path and size against
// what an independent reader found on them, as SOURCES.md beside them lists; and the DOS 2-family
// disks, each checked by its SHA-256, against the facts that SOURCES.md gives for them: every file
// whole and of its size, the entries it found empty or broken (of which those that hold no sector
// at all are a banner's lines), and no file on a boot disk.

#include "disk/read.hpp"
#include "sha256.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::filesystem::path real_disks = std::filesystem::path(HARLUNE_CORPUS) / "disks";

std::string text_of(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

using Listing = std::vector<std::pair<std::string, std::size_t>>;

// The rows "| `PATH` | BYTES | ..." of the section "## NUMBER FILE", sorted.
Listing listed(const std::string& sources, const std::string& number)
{
    Listing files;
    std::size_t at = sources.find("\n## " + number + " ");
    const std::size_t end = sources.find("\n## ", at + 1);
    while ((at = sources.find("\n| `", at + 1)) < end) {
        const std::size_t name_end = sources.find('`', at + 4);
        const std::size_t size_at = sources.find("| ", name_end) + 2;
        files.emplace_back(sources.substr(at + 4, name_end - at - 4), std::stoul(sources.substr(size_at)));
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(RealDisks, ReadsEveryFileThatSourcesListsWithItsSize)
{
    if (!std::filesystem::exists(real_disks / "SOURCES.md")) {
        GTEST_SKIP() << real_disks.string() << " is absent: the real disks are not beside the source tree";
    }
    const std::string sources = text_of(real_disks / "SOURCES.md");
    struct Case {
        std::string number;
        std::string file;
        std::string container;
        std::string file_system;
        std::string density;
        std::size_t files;
    };
    const std::vector<Case> cases = {
        {"01", "01-spartados3-SpartaDOS_3.2g.atr", "ATR", "SpartaDOS 2.x/3.x", "single density", 31},
        {"02", "02-spartadosx-subdirs-FA_with_Docs.ATR", "ATR", "SpartaDOS (version $21)", "double density", 29},
        {"03", "03-bwdos-BW-DOS_1.31_Medium_Density.atr", "ATR", "BW-DOS", "enhanced density", 62},
        // DOS 2.5 writes single density as DOS 2.0S does, so the two cannot be told apart.
        {"08", "08-dcm-Textpro_1.2a.dcm", "DCM", "Atari DOS 2 (2.0S or 2.5)", "single density", 16},
    };
    for (const Case& test : cases) {
        const std::filesystem::path path = real_disks / test.file;
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << path.string() << " is missing though SOURCES.md is there";
            continue;
        }
        const std::string bytes = text_of(path);
        const harlune::DiskImage read
            = harlune::read_disk_image({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
        ASSERT_EQ(read.error, "") << test.file;
        EXPECT_EQ(read.damage, "") << test.file;
        EXPECT_EQ(read.container, test.container) << test.file;
        EXPECT_EQ(read.file_system, test.file_system) << test.file;
        EXPECT_EQ(read.density, test.density) << test.file;
        Listing files;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            EXPECT_EQ(read.entries[i].damage, "") << test.file << ", " << harlune::path_of(read.entries, i);
            if (!read.entries[i].is_folder) {
                files.emplace_back(harlune::path_of(read.entries, i), read.entries[i].bytes.size());
            }
        }
        std::sort(files.begin(), files.end());
        const Listing expected = listed(sources, test.number);
        EXPECT_EQ(expected.size(), test.files) << test.file << ": SOURCES.md's table";
        EXPECT_EQ(files, expected) << test.file;
    }
}

struct Dos2Disk {
    std::string file;
    std::string sha256;
    std::string error; // for a disk that must not be read
    std::string file_system;
    Listing files; // whole
    std::size_t others; // entries that are empty or damaged
    std::size_t banners; // of the others, those whose directory entry gives no sector, first and count 0
};

const std::vector<Dos2Disk> dos2_disks{
    {"04-vtoc-code-0-bibodos-gm25.atr", "e004bbc660dc06b2a6f7ee5ceb9db32616df8cd4cf92480fc7e9788912e570a6", "",
        "DOS 2-compatible", {{"BDOS.SYS", 4301}, {"BDUP.SYS", 5560}, {"GM25.COM", 4270}, {"AUTORUN.SYS", 430}}, 0, 0},
    {"05-ed-disk-as-720-sectors-92-05.atr", "10f655444582c014d9272290ba0e79302d14bc49f92adcb4909a4e9639f386fa", "",
        "Atari DOS 2.5",
        {{"DOS.SYS", 4625}, {"CP.SYS", 1482}, {"TACOPY.ASM", 5552}, {"ARROW.BAS", 1061}, {"MONITOR.BAS", 982},
            {"KULKI.BAS", 4098}, {"FAX.BAS", 4363}, {"SCROLL.BAS", 1848}, {"COPY.BAS", 4300}, {"JEMU.ASM", 1156},
            {"DZIEL.BAS", 149}, {"RUCH.BAS", 621}, {"WKLEP.BAS", 549}, {"ZGRYWUS.BAS", 2675}},
        0, 0},
    {"06-vtoc-total-over-image-trimmed-Polskie_Logo.atr",
        "d0e92bb2999ad44cc7c1e6794bb02da032b105467904b3de21e480aff70d3293", "", "Atari DOS 2 (2.0S or 2.5)",
        {{"DOS.SYS", 4625}, {"AUTORUN.SYS", 17633}}, 0, 0},
    {"07-dos25-ed-flag-03-23-Kyan_Pascal.atr", "e01bc46d2b9553cdb8a124584c3802d184a7a4836f36d28af1355cdc4f1958bb", "",
        "Atari DOS 2.5",
        {{"DOS.SYS", 4625}, {"DUP.SYS", 5126}, {"AUTORUN.SYS", 1058}, {"RAMDISK.COM", 1066}, {"PC", 26949},
            {"ED", 5172}, {"AS", 8939}, {"LIB", 12256}, {"LS", 1490}, {"CP", 1463}, {"CD", 1041}, {"SD", 997},
            {"MV", 1260}, {"RM", 1232}, {"CAT", 1617}, {"PWD", 818}, {"MENU", 1428}, {"PRINT", 1216}, {"CHMOD", 1433},
            {"FORMAT", 1436}, {"AUTOMAKE", 96}, {"SILNIA.PAS", 639}, {"SILNIA.O", 639}, {"NOTES.PAS", 1737},
            {"NOTES.O", 3113}, {"NOTES.DAT", 3000}, {"SPIRALA.PAS", 2174}, {"SPIRALA.O", 1812}, {"POWER.PAS", 441},
            {"POWER.O", 927}, {"WYKRES.PAS", 1696}, {"WYKRES.O", 1923}, {"XOR.PAS", 1163}, {"XOR.EXE", 2466},
            {"XOR.IN", 48}, {"XOR.OUT", 2}, {"TEST", 157}, {"TEST.O", 521}, {"WYPISZ", 177}, {"WYPISZ.O", 429},
            {"AUTOMAKE.S", 1284}, {"STDLIB.S", 8582}, {"PRINT.P", 710}, {"A.OUT", 2428}, {"P.OUT", 2617}},
        1, 0},
    {"10-boot-disk-false-accept-nos.atr", "7dcdec8f1bcd23b885be95ca81c46aaf4e69d52f0910e46392fa753c5bac8b76",
        "a boot disk: it starts a program by itself and holds no DOS directory", "", {}, 0, 0},
    {"11-banner-names-Bibo-Assembler_1.0.xfd", "ff770ea370c772d8c1d89e42064b1d98b509452ea9e1e77e9658a7ee5691f4da", "",
        "DOS 2-compatible",
        {{"BDOS.SYS", 4257}, {"BDUP.SYS", 4825}, {"AUTORUN.SYS", 10032}, {"STARS.ASM", 1726}, {"GRAPHIC.ASM", 2387},
            {"COLPM.ASM", 1372}, {"SCHRIFT.ASM", 2172}, {"DEMO1.ASM", 685}, {"DEMO2.ASM", 776}, {"DEMO3.ASM", 880},
            {"CONV32D.COM", 1372}, {"SCOPY14.COM", 4358}, {"RDSKTEST.COM", 1167}, {"FCOPY.COM", 3680}},
        5, 5},
    {"12-vtoc-total-0-Bank_Street_Writer_s1.atr", "86607db3c2758f6b9f3ccb3a37b3f8ffb08afb272355b77c1c82d5144fffb8ee",
        "", "Atari DOS 2 (2.0S or 2.5)",
        {{"APR1883.SYS", 7}, {"AUTORUN.SYS", 879}, {"OPENSET.SYS", 1030}, {"SCREEN.SYS", 966}, {"SCREEN2.SYS", 966},
            {"BASIC.SYS", 12819}, {"UTILA.SYS", 14200}, {"UTILF.SYS", 14467}, {"INIT.SYS", 39}, {"GO", 133}},
        1, 1},
};

TEST(RealDisks, ReadsTheDos2FamilyDisks)
{
    if (!std::filesystem::exists(real_disks / "SOURCES.md")) {
        GTEST_SKIP() << real_disks.string() << " is absent: the real disks are not beside the source tree";
    }
    for (const Dos2Disk& disk : dos2_disks) {
        const std::string bytes = text_of(real_disks / disk.file);
        const std::span image(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ASSERT_EQ(harlune::test::sha256(image), disk.sha256) << disk.file << " is not the image whose facts these are";
        const harlune::DiskImage read = harlune::read_disk_image(image);
        EXPECT_EQ(read.error, disk.error) << disk.file;
        EXPECT_EQ(read.file_system, disk.file_system) << disk.file;
        std::map<std::string, const harlune::DiskEntry*> by_path;
        for (std::size_t i = 0; i < read.entries.size(); ++i) {
            by_path[harlune::path_of(read.entries, i)] = &read.entries[i];
        }
        for (const auto& [path, size] : disk.files) {
            const auto found = by_path.find(path);
            ASSERT_NE(found, by_path.end()) << disk.file << ": " << path;
            EXPECT_EQ(found->second->damage, "") << disk.file << ": " << path;
            EXPECT_EQ(found->second->bytes.size(), size) << disk.file << ": " << path;
            by_path.erase(found);
        }
        std::size_t banners = 0;
        for (const auto& [path, entry] : by_path) {
            EXPECT_TRUE(entry->bytes.empty() || !entry->damage.empty()) << disk.file << ": " << path;
            banners += entry->role == harlune::EntryRole::banner ? 1U : 0U;
        }
        EXPECT_EQ(by_path.size(), disk.others) << disk.file;
        EXPECT_EQ(banners, disk.banners) << disk.file;
    }
}

// Facts read from the bytes of the SpartaDOS 3.2g disk: X32G.DOS's entry keeps 06 06 5E 0F 2E 38,
// 6 June 94 at 15:46:56.
TEST(RealDisks, ReadsASpartaDosFilesDate)
{
    const std::filesystem::path path = real_disks / "01-spartados3-SpartaDOS_3.2g.atr";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << path.string() << " is absent: the real disks are not beside the source tree";
    }
    const std::string bytes = text_of(path);
    const harlune::DiskImage read
        = harlune::read_disk_image({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    ASSERT_FALSE(read.entries.empty());
    EXPECT_EQ(read.entries[0].name, "X32G.DOS");
    EXPECT_EQ(read.entries[0].modified, "1994-06-06 15:46");
}

} // namespace
