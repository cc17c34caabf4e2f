// The kind rule: each kind told from the bytes alone, the real listing and its conversion, and each
// file of the real disks of the kind that their sources give.

#include "file_kind.hpp"

#include "basic_program.hpp"
#include "corpus_files.hpp"
#include "dcm_packer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harlune::test {
namespace {

using namespace std::string_view_literals;

constexpr unsigned char print = 32, repeat = 60;

struct KindCase {
    const char* name;
    ByteVector bytes;
    FileKind kind;
    const char* detail;
};

// A program that BASIC A+ saved: its direct-mode line's SAVE is token 29, not 25.
ByteVector saved_by_basic_a_plus()
{
    ByteVector saved = saved_program({"A"}, {{10, {{print, {variable(0)}}}}});
    saved[saved.size() - 7] = 29; // SAVE "D:X" ends the file: 00 80 11 11 25 15 3 D : X 22
    return saved;
}

// n printable characters and then ESC (27) to 99, and the end of line.
ByteVector atascii_line(std::size_t printable)
{
    ByteVector line(printable, 'A');
    line.resize(99, 27);
    line.push_back(155);
    return line;
}

ByteVector repeated(const ByteVector& part, std::size_t times)
{
    ByteVector all;
    for (std::size_t i = 0; i < times; ++i) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A game's listing as LIST writes it, drawn as the Atari's listings are: the clear-screen code, box
// drawing (17 18 5, 26 18 3), the card suits (0, 16, 96, 123), cursor moves (28 and 31), the bell
// and an inverse REM; 27 of its 227 bytes, 12%, are neither letters, digits nor punctuation.
ByteVector drawn_game()
{
    return listing({"10 GRAPHICS 0:POKE 752,1:PRINT \"\x7D\"", "20 PRINT \"\x11\x12\x12\x12\x12\x12\x12\x12\x05\"",
        std::string("30 PRINT \"|\x00 \x10 \x60 \x7B  |\""sv), "40 PRINT \"\x1A\x12\x12\x12\x12\x12\x12\x12\x03\"",
        "50 PRINT \"\x1C\x1C\x1F\x1F\x1F\";\"SCORE:\";S", "60 REM \xD3\xC3\xCF\xD2\xC5 \xC2\xD9 \xCD\xC5",
        "70 FOR I=1 TO 100:NEXT I", "80 S=S+1:IF S<10 THEN 20", "90 PRINT \"\xFD\";:END", "100 GOTO 10"});
}

// A title screen's listing: 94 of its 172 bytes, 55%, are graphics, inverse video and cursor codes.
ByteVector drawn_title()
{
    const std::string suits("\x00\x10\x60\x7B"sv);
    return listing({"10 PRINT \"\x7D\x11" + std::string(36, '\x12') + "\x05\"",
        "20 PRINT \"|\xA0\xA0\xA0\xC3\xC1\xD2\xC4\xD3\xA0\xA0\xA0" + suits + suits + suits + suits + "|\"",
        "30 PRINT \"\x1A" + std::string(36, '\x12') + "\x03\"",
        "40 PRINT \"\x1D\x1D\x1D\x1F\x1F\x1F\x1F\x1F\xFD\";:GOTO 40"});
}

// 100 lines of 96 letters, 3 escapes and the end of line: 97% printable, less `fewer`.
ByteVector at_the_bound(std::size_t fewer)
{
    ByteVector lines = repeated(atascii_line(96), 100);
    std::fill_n(lines.begin(), fewer, 27);
    return lines;
}

TEST(FileKind, OneRuleTellsEachKindFromTheBytes)
{
    // A character set: the blank's eight zero rows first, then glyphs.
    ByteVector font(8, 0);
    for (unsigned i = 8; i < 1024; ++i) {
        font.push_back(static_cast<unsigned char>(0x18 << (i % 3)));
    }
    ByteVector big_text = repeated(atascii_line(99), kind_prefix / 100 + 1);
    big_text.resize(2 * kind_prefix, 0);
    // é, then A to the prefix's last byte, which starts another é.
    const ByteVector cut_utf8 = joined({{0xC3, 0xA9}, ByteVector(kind_prefix - 3, 'A'), {0xC3, 0xA9, '\n'}});
    const std::vector<KindCase> cases = {
        {"an ATR image", {0x96, 0x02, 0x80, 0x16, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, FileKind::image,
            "ATR disk image"},
        {"Atari BASIC", saved_program({"A"}, {{10, {{print, {variable(0)}}}}}), FileKind::saved, "Atari BASIC"},
        {"Turbo-BASIC XL", saved_program({}, {{10, {{repeat, {}}}}}), FileKind::saved, "Turbo-BASIC XL"},
        {"BASIC A+", saved_by_basic_a_plus(), FileKind::saved, "BASIC A+, not listed"},
        {"a binary load file", {0xFF, 0xFF, 0x00, 0x20, 0x01, 0x20, 0xA9, 0x00}, FileKind::binary, "binary load file"},
        {"a segment of one byte", {0xFF, 0xFF, 0x00, 0x20, 0x00, 0x20, 0x60}, FileKind::binary, "binary load file"},
        {"a segment that ends before its start", {0xFF, 0xFF, 0x00, 0x30, 0xFF, 0x2F, 0x60}, FileKind::data,
            "neither text nor a program"},
        {"ATASCII text", listing({"10 PRINT \"HI\"", "20 GOTO 10"}), FileKind::text, "ATASCII text"},
        {"inverse video and tabs", text("\xC8\xC9\x7F\x9B"), FileKind::text, "ATASCII text"},
        {"98% printable", repeated(atascii_line(97), 10), FileKind::text, "ATASCII text"},
        {"96% printable", repeated(atascii_line(95), 10), FileKind::data, "neither text nor a program"},
        {"exactly 97% printable", at_the_bound(0), FileKind::text, "ATASCII text"},
        {"a byte under 97% printable", at_the_bound(1), FileKind::data, "neither text nor a program"},
        {"a listing drawn at 12%", drawn_game(), FileKind::text, "ATASCII text"},
        {"a listing drawn at 55%", drawn_title(), FileKind::text, "ATASCII text"},
        // The same lines without their numbers are no listing: 55% graphics is a picture's share.
        {"a drawing",
            listing({"\x11\x12\x12\x12\x12\x05", std::string("|\x00\x10\x60\x7B|"sv), "\x1A\x12\x12\x12\x12\x03"}),
            FileKind::data, "neither text nor a program"},
        {"a number past a line's", listing({"40000 PRINT \"\x11\x12\x12\x12\x12\x05\""}), FileKind::data,
            "neither text nor a program"},
        // Inverse B then the end of line on every line is UTF-8 for U+009B, a C1 control: 1.6% of the
        // characters, so that it is not the share of printable ones that tells.
        {"lines ending in C2 9B", repeated(listing({std::string(60, 'A') + "\xC2"}), 3), FileKind::text,
            "ATASCII text"},
        // FA C1 is inverse z and inverse A, and starts as a DCM archive's first pass does.
        {"text that starts as DCM", listing({"\xFA\xC1 LIST", "OF THINGS"}), FileKind::text, "ATASCII text"},
        {"a DCM archive", pack_dcm(ByteVector(720 * 128, 0x41), 128, 0, 1).archive, FileKind::image, "DCM archive"},
        {"text, then data past the prefix", big_text, FileKind::text, "ATASCII text"},
        // U+00DB is C3 9B: a 155 inside a character.
        {"UTF-8", text("M\xC3\x9BLLER\n"), FileKind::pc, "UTF-8 text"},
        {"UTF-8 cut at the prefix", cut_utf8, FileKind::pc, "UTF-8 text"},
        {"UTF-8 cut at the end", text("M\xC3"), FileKind::data, "neither text nor a program"},
        {"an overlong form", text("A\xC0\x80\n"), FileKind::data, "neither text nor a program"},
        {"LF", text("HELLO\nWORLD\n"), FileKind::pc, "LF line ends"},
        {"CR LF", text("HELLO\r\nWORLD\r\n"), FileKind::pc, "CR LF line ends"},
        {"LF and CR LF", text("HELLO\r\nWORLD\n"), FileKind::pc, "mixed line ends"},
        {"LF and CR", text("HELLO\rWORLD\n"), FileKind::pc, "mixed line ends"},
        // 880 bytes of a help screen, 22 rows of 40 (08's KXE.HLP): no line end, so not text.
        {"a screen of ASCII", ByteVector(880, 'A'), FileKind::data, "neither text nor a program"},
        {"nothing", {}, FileKind::data, "empty"},
        {"a character set", font, FileKind::data, "neither text nor a program"},
        {"a blank screen", ByteVector(7680, 0), FileKind::data, "neither text nor a program"},
        {"two zero bytes and a line", joined({{0, 0}, listing({"HI"})}), FileKind::data, "neither text nor a program"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Kind told = file_kind(c.bytes);
        EXPECT_EQ(named(told.kind).id, named(c.kind).id);
        EXPECT_EQ(told.detail, c.detail);
    }
}

TEST(FileKind, TheRealListingAndItsConversion)
{
    const std::optional<ByteVector> listed = corpus_file("TEXTSCRL.LIS");
    const std::optional<ByteVector> converted = corpus_file("TEXTSCRL.TXT");
    if (!listed || !converted) {
        GTEST_SKIP() << "../shared/corpus/TEXTSCRL.LIS and .TXT are absent";
    }
    EXPECT_EQ(file_kind(*listed).kind, FileKind::text);
    EXPECT_EQ(file_kind(*converted).kind, FileKind::pc);
}

// Each whole file on a real disk is of the kind that SOURCES.md gives it: "other" is data, and so
// is "ascii", 01's two-byte setting P_4800.RC (13 and 64), which has no line end.
class RealDisk : public testing::TestWithParam<std::string> {};

TEST_P(RealDisk, EachFileIsOfTheKindThatItsSourceGives)
{
    const RealDiskFiles disk = real_disk_files(GetParam());
    const std::vector<RealFile>& files = disk.files;
    if (files.empty()) {
        GTEST_SKIP() << disk.why_not;
    }
    const std::map<std::string, std::string> kinds
        = {{"text", "text"}, {"binary", "binary"}, {"saved", "saved"}, {"other", "data"}, {"ascii", "data"}};
    for (const RealFile& file : files) {
        EXPECT_EQ(named(file_kind(file.bytes).kind).id, kinds.at(file.kind)) << file.path;
    }
}

std::vector<std::string> disk_numbers()
{
    std::vector<std::string> numbers = real_disk_numbers();
    // One that always runs, so that an absent corpus is a skip and not a suite with no test.
    return numbers.empty() ? std::vector<std::string>{"01"} : numbers;
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealDisk, testing::ValuesIn(disk_numbers()));

} // namespace
} // namespace harlune::test
