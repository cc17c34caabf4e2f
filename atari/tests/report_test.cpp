// The report: a disk image's rows in tree order, with each file's kind, and why an image is not
// read, by its code; the real disks' files of the kinds that SOURCES.md gives; a loose file's
// answer; and zips, inside zips and made by Info-ZIP's zip where it is installed, with the metadata
// that macOS adds left out.

#include "report.hpp"

#include "basic_program.hpp"
#include "basic_samples.hpp"
#include "corpus_files.hpp"
#include "dcm_packer.hpp"
#include "disk_samples.hpp"
#include "spartados_samples.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace harlune::test {
namespace {

std::string joined_path(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts) {
        path += (path.empty() ? "" : "/") + part;
    }
    return path;
}

const SampleDisk& sample(const std::string& name)
{
    static const std::vector<SampleDisk> disks = sample_disks();
    return *std::find_if(disks.begin(), disks.end(), [&](const SampleDisk& disk) { return disk.name == name; });
}

TEST(Report, GivesADisksRowsInTreeOrderEachWithItsOwnName)
{
    const ByteVector image = sample("mydos").writer.atr();
    const Report report = report_file("games/mydos.atr", image);
    struct Row {
        RowType type;
        std::size_t parent;
        std::size_t depth;
        std::string name;
        FileKind kind;
    };
    // The directory's order is README.TXT, GAMES, LAST.LST, then GAMES's files: each folder's
    // files come right after it.
    const std::vector<Row> expected = {
        {RowType::image, no_row, 0, "mydos.atr", FileKind::data},
        {RowType::file, 0, 1, "README.TXT", FileKind::data},
        {RowType::folder, 0, 1, "GAMES", FileKind::data},
        {RowType::file, 2, 2, "GAME.LST", FileKind::text},
        {RowType::file, 2, 2, "EMPTY.DAT", FileKind::data},
        {RowType::folder, 2, 2, "OLD", FileKind::data},
        {RowType::file, 5, 3, "OLD.LST", FileKind::text},
        {RowType::file, 0, 1, "LAST.LST", FileKind::text},
    };
    ASSERT_EQ(report.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const ReportRow& row = report.rows[i];
        EXPECT_EQ(row.type, expected[i].type);
        EXPECT_EQ(row.parent, expected[i].parent);
        EXPECT_EQ(row.depth, expected[i].depth);
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(row.file.kind, expected[i].kind);
    }
    EXPECT_EQ(report.rows[4].file.detail, "empty");
    const std::vector<DiskEntry>& entries = sample("mydos").expected;
    EXPECT_TRUE(std::equal(report.rows[6].bytes.begin(), report.rows[6].bytes.end(), entries.back().bytes.begin(),
        entries.back().bytes.end()));
    EXPECT_EQ(joined_path(path_parts(report, 6, 0)), "GAMES/OLD/OLD.LST");
    EXPECT_EQ(joined_path(path_parts(report, 6)), "mydos.atr/GAMES/OLD/OLD.LST");
    ASSERT_EQ(report.images.size(), 1U);
    const ImageAnswer& answer = report.images[0];
    EXPECT_EQ(answer.container, Container::atr);
    EXPECT_EQ(answer.file_system, FileSystem::mydos);
    EXPECT_EQ(answer.density, Density::double_density);
    EXPECT_EQ(answer.error, ImageError::none);
    EXPECT_EQ(answer.cannot_add, "");
    EXPECT_EQ(answer.files, 5U);
}

// A SpartaDOS disk takes no files, and says why in the writer's words; its files keep their dates.
TEST(Report, SaysWhyFilesCannotBeAdded)
{
    const std::vector<SpartaSample> samples = sparta_samples();
    const SpartaSample& sparta = samples.front();
    const Report report = report_file("SPARTA.ATR", sparta.writer.atr(sparta.short_boot));
    ASSERT_EQ(report.images.size(), 1U);
    EXPECT_EQ(report.images[0].file_system, FileSystem::spartados_2_3);
    EXPECT_NE(
        report.images[0].cannot_add.find("files can be added only to a disk of Atari DOS 2.0S"), std::string::npos)
        << report.images[0].cannot_add;
    EXPECT_TRUE(std::any_of(
        report.rows.begin(), report.rows.end(), [](const ReportRow& row) { return !row.modified.empty(); }));
}

TEST(Report, NamesWhyAnImageIsNotReadByItsCode)
{
    ByteVector unsupported = sample("dos20s").writer.atr();
    put_word(unsupported, 4, 1024);
    ByteVector truncated = sample("dos20s").writer.atr();
    truncated.resize(16 + 300 * 128);
    ByteVector cut_dcm = pack_dcm(sample("dos20s").writer.xfd(), 128, 0, 1).archive;
    cut_dcm.resize(5);
    struct Case {
        const char* what;
        std::string name;
        ByteVector bytes;
        ImageError error;
    };
    const std::vector<Case> cases = {
        {"no image, named as one", "NOTES.ATR", text("NOTES\n"), ImageError::not_an_image},
        {"sectors of 1024 bytes", "BIG.ATR", unsupported, ImageError::unsupported},
        {"cut before its directory", "CUT.ATR", truncated, ImageError::damaged},
        {"a DCM archive cut in its first record", "CUT.DCM", cut_dcm, ImageError::damaged},
        {"no DOS directory", "BOOT.XFD", ByteVector(720 * 128, 0), ImageError::no_dos},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const Report report = report_file(test.name, test.bytes);
        ASSERT_EQ(report.rows.size(), 1U);
        EXPECT_EQ(report.rows[0].type, RowType::image);
        ASSERT_EQ(report.images.size(), 1U);
        EXPECT_EQ(report.images[0].error, test.error);
        EXPECT_NE(report.images[0].why, "");
    }
}

// What the report does with each loose file, and whether it needs the whole file to do it.
TEST(Report, AnswersALooseFile)
{
    const std::vector<BasicSample> programs = basic_samples();
    const BasicSample& hello = programs.front();
    ByteVector basic_a_plus = saved_program({"A"}, {{10, {{32, {variable(0)}}}}});
    basic_a_plus[basic_a_plus.size() - 7] = 29; // BASIC A+'s SAVE
    struct Case {
        const char* name;
        ByteVector bytes;
        FileKind kind;
        bool listed;
        bool advised;
        MarkTells mark;
    };
    const std::vector<Case> cases = {
        {"HELLO.BAS", hello.saved, FileKind::saved, true, false, MarkTells::plain},
        {"APLUS.BAS", basic_a_plus, FileKind::saved, false, true, MarkTells::plain},
        {"HELLO.LST", listing(hello.listed), FileKind::text, false, false, MarkTells::plain},
        {"notes.txt", text("caf\xC3\xA9\n"), FileKind::pc, false, true, MarkTells::plain},
        {"form.txt", text("{ATASCII}\n10 PRINT \"{CLEAR}\"\n"), FileKind::pc, false, true, MarkTells::unicode},
        {"braces.txt", text("10 PRINT \"{CLEAR}\"\n"), FileKind::pc, false, true, MarkTells::ask},
        {"GAME.COM", {0xFF, 0xFF, 0x00, 0x20, 0x01, 0x20, 0xA9, 0x00}, FileKind::binary, false, true, MarkTells::plain},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Report report = report_file(test.name, test.bytes);
        ASSERT_EQ(report.rows.size(), 1U);
        const FileAnswer& answer = report.rows[0].file;
        EXPECT_EQ(report.rows[0].name, test.name);
        EXPECT_EQ(answer.kind, test.kind);
        EXPECT_EQ(answer.listing.has_value(), test.kind == FileKind::saved);
        EXPECT_EQ(answer.listing.has_value() && !answer.listing->listing.empty(), test.listed);
        EXPECT_EQ(answer.advice.empty(), !test.advised);
        EXPECT_EQ(answer.mark, test.mark);
    }
    EXPECT_EQ(report_file("HELLO.BAS", hello.saved).rows[0].file.listing->listing, listing(hello.listed));
    const std::vector<std::pair<std::string, ByteVector>> whole
        = {{"GAMES.ZIP", text("PK")}, {"x.xfd", {1}}, {"x", {0x96, 0x02}}, {"x", {0xFA, 0x01, 0x01, 0x00}}};
    for (const auto& [name, first] : whole) {
        EXPECT_TRUE(read_whole(name, first)) << name;
    }
    EXPECT_FALSE(read_whole("README.TXT", text("READ ME")));
}

// Each file that SOURCES.md lists, read through the report from the image's own bytes, is of the
// kind that it gives: "other" and "ascii" are data (see file_kind_test.cpp).
TEST(Report, AnswersEachRealFileAsItsSourceGives)
{
    const std::filesystem::path disks = std::filesystem::path(HARLUNE_CORPUS) / "disks";
    if (real_disk_numbers().empty()) {
        GTEST_SKIP() << disks.string() << " is absent: the real disks are not beside the source tree";
    }
    const std::map<std::string, FileKind> kinds = {{"text", FileKind::text}, {"binary", FileKind::binary},
        {"saved", FileKind::saved}, {"other", FileKind::data}, {"ascii", FileKind::data}};
    std::size_t checked = 0;
    for (const std::string& disk_number : real_disk_numbers()) {
        const RealDiskFiles expected = real_disk_files(disk_number);
        std::map<std::string, std::string> kind_of;
        for (const RealFile& file : expected.files) {
            kind_of[file.path] = file.kind;
        }
        for (const auto& entry : std::filesystem::directory_iterator(disks)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(disk_number + "-")) {
                continue;
            }
            const std::optional<ByteVector> bytes = corpus_file("disks/" + name);
            const Report report = report_file(name, bytes.value_or(ByteVector{}));
            for (std::size_t i = 1; i < report.rows.size(); ++i) {
                const auto found = kind_of.find(joined_path(path_parts(report, i, 0)));
                if (report.rows[i].type == RowType::file && found != kind_of.end()) {
                    EXPECT_EQ(report.rows[i].file.kind, kinds.at(found->second)) << name << ": " << found->first;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 200U);
}

// A shell command's status.
int run(const std::string& command)
{
    return std::system(command.c_str()); // NOLINT(cert-env33-c): the tests' own command line
}

void write_file(const std::filesystem::path& path, std::span<const unsigned char> bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ByteVector read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// As Info-ZIP's zip makes them of a Mac's folder: an image in a folder, a text, the AppleDouble
// files of both, and zips inside, the fourth of which is past the depth that is opened.
TEST(Report, OpensZipsInsideZipsAndLeavesOutMacMetadata)
{
    if (run("command -v zip >/dev/null") != 0) {
        GTEST_SKIP() << "Info-ZIP's zip is not installed";
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "harlune-report-test";
    std::filesystem::remove_all(folder);
    write_file(folder / "outer" / "DISKS" / "MYDOS.ATR", sample("mydos").writer.atr());
    write_file(folder / "outer" / "README.TXT", text("Read me\n"));
    write_file(folder / "outer" / "__MACOSX" / "DISKS" / "._MYDOS.ATR", text("\x00\x05\x16\x07"));
    write_file(folder / "outer" / "._README.TXT", text("\x00\x05\x16\x07"));
    write_file(folder / "DEEPEST.TXT", text("deep\n"));
    const std::string zip = "cd '" + folder.string() + "' && zip -qrX ";
    ASSERT_EQ(run(zip + "FOURTH.ZIP DEEPEST.TXT && mkdir third && mv FOURTH.ZIP third/"), 0);
    ASSERT_EQ(run(zip + "SECOND.ZIP third && mkdir second && mv SECOND.ZIP second/"), 0);
    ASSERT_EQ(run(zip + "outer/INNER.ZIP second"), 0);
    ASSERT_EQ(run("cd '" + (folder / "outer").string() + "' && zip -qrX ../OUTER.ZIP ."), 0);
    const Report report = report_file("OUTER.ZIP", read_bytes(folder / "OUTER.ZIP"));
    std::filesystem::remove_all(folder);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        rows.push_back(std::string(report.rows[i].depth, ' ') + report.rows[i].name);
    }
    const std::vector<std::string> expected = {"OUTER.ZIP", " DISKS", "  MYDOS.ATR", "   README.TXT", "   GAMES",
        "    GAME.LST", "    EMPTY.DAT", "    OLD", "     OLD.LST", "   LAST.LST", " INNER.ZIP", "  second",
        "   SECOND.ZIP", "    third", "     FOURTH.ZIP", " README.TXT"};
    EXPECT_EQ(rows, expected);
    ASSERT_EQ(report.zips.size(), 4U);
    EXPECT_EQ(report.zips[0].left_out, 2U);
    EXPECT_NE(report.zips[0].note.find("Left out 2 files that macOS adds"), std::string::npos);
    EXPECT_EQ(report.zips[2].error, "");
    EXPECT_EQ(report.zips[3].error, "it is inside 3 other zips, and zips are opened only 3 deep");
    EXPECT_EQ(report.images.at(0).file_system, FileSystem::mydos);
    EXPECT_EQ(report.rows.back().file.kind, FileKind::pc);
    EXPECT_NE(report.rows.back().modified, "");
}

} // namespace
} // namespace harlune::test
