// The Unicode form: each kind of byte as the Atari showed it, every byte written one way and read
// back, the table in docs/unicode.md against the library's, and a real listing.

#include "text/unicode_text.hpp"

#include "test_bytes.hpp"
#include "text/pc_text.hpp"
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace harlune::test {
namespace {

const std::filesystem::path source_dir = HARLUNE_SOURCE_DIR;

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::string unicode(const ByteVector& atascii)
{
    return to_unicode_text(atascii);
}

// The Unicode form without its mark line.
std::string body(const ByteVector& atascii)
{
    return unicode(atascii).substr(unicode_form_mark.size() + 1);
}

std::span<const unsigned char> bytes_of(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Converting back must give the bytes again, and report nothing but lines too long for the Atari's
// editor, exactly those.
void expect_round_trip(const ByteVector& atascii)
{
    const AtasciiText back = to_atascii(bytes_of(unicode(atascii)), TextForm::by_mark);
    EXPECT_EQ(back.form, "unicode");
    EXPECT_TRUE(back.atascii == atascii);
    std::size_t long_lines = 0;
    std::size_t length = 0;
    for (const unsigned char byte : atascii) {
        length = byte == 155 ? 0 : length + 1;
        if (length == longest_editor_line + 1) {
            ++long_lines;
        }
    }
    EXPECT_EQ(back.problems.size(), long_lines);
    for (const TextProblem& problem : back.problems) {
        EXPECT_EQ(problem.column, 0U) << problem.text;
    }
}

struct SpellingCase {
    ByteVector atascii;
    std::string text;
};

TEST(UnicodeText, SpellsEachKindOfByteAsTheAtariShowedIt)
{
    const std::vector<SpellingCase> cases = {
        {{}, ""},
        {{'1', '0', ' ', 'R', 'E', 'M', 155}, "10 REM\n"},
        {{0, 2, 13, 14, 16, 20, 22, 96, 123}, "♥🮇🮂▂♣●▎♦♠"},
        {{1, 3, 4, 5, 17, 18, 19, 23, 24, 26, 124}, "┣┛┫┓┏━╋┳┻┗|"},
        {{6, 7, 8, 9, 10, 11, 12, 15, 21, 25}, "╱╲◢▗◣▝▘▖▄▌"},
        {{27, 28, 29, 30, 31, 125, 126, 127}, "{ESC}{UP}{DOWN}{LEFT}{RIGHT}{CLEAR}{BACK S}{TAB}"},
        {{156, 157, 158, 159, 253, 254, 255}, "{DEL LINE}{INS LINE}{CLR TAB}{SET TAB}{BELL}{DELETE}{INSERT}"},
        // Inverse video: one mark around each run, which anything but an inverse character ends.
        {{'A', 0xC8, 0xC9, '!'}, "A{INV}HI{/INV}!"},
        {{0x80, 0xE0, 0xFB, 0xFC, 0xA0}, "{INV}♥♦♠| {/INV}"},
        {{0xC1, 253, 0xC2, 155, 0xC3}, "{INV}A{/INV}{BELL}{INV}B{/INV}\n{INV}C{/INV}"},
        {{'"', 27, 156, '"'}, "\"{ESC}{DEL LINE}\""},
    };
    for (const SpellingCase& c : cases) {
        EXPECT_EQ(unicode(c.atascii), std::string(unicode_form_mark) + '\n' + c.text);
        EXPECT_TRUE(to_atascii(bytes_of(unicode(c.atascii)), TextForm::by_mark).atascii == c.atascii) << c.text;
    }
}

TEST(UnicodeText, SpellsEveryByteOneWayAndReadsItBack)
{
    std::set<std::string> spellings;
    ByteVector all;
    for (unsigned value = 0; value < 256; ++value) {
        const ByteVector one{static_cast<unsigned char>(value)};
        spellings.insert(body(one));
        expect_round_trip(one);
        all.push_back(one[0]);
    }
    EXPECT_EQ(spellings.size(), 256U);
    expect_round_trip(all);

    std::mt19937 random(20261221);
    std::uniform_int_distribution<unsigned> byte(0, 255);
    for (const std::size_t size : {1U, 17U, 1000U, 1U << 16}) {
        ByteVector atascii(size);
        std::generate(atascii.begin(), atascii.end(), [&] { return static_cast<unsigned char>(byte(random)); });
        expect_round_trip(atascii);
    }
}

// The table in docs/unicode.md, made from the library's own.
std::string code_point_name(char32_t code_point)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
    return name;
}

// A code as the Unicode form writes it, to stand in a table.
std::string shown(unsigned char code)
{
    if (!control_name(code).empty()) {
        return "`{" + std::string(control_name(code)) + "}`";
    }
    const std::string character = body({code});
    return character == "|" ? std::string("`\\|`") : character;
}

std::string table()
{
    std::string text = "| code | Unicode form | code point | code + 128 |\n|---:|---|---|---|\n";
    const auto row = [&](unsigned code) {
        const auto low = static_cast<unsigned char>(code);
        const auto high = static_cast<unsigned char>(code | 0x80U);
        text += "| " + std::to_string(code) + " | " + shown(low) + " | "
            + (is_character(low) ? code_point_name(shown_as(low)) : "") + " | " + std::to_string(high) + " "
            + (high == 155               ? "end of line: LF"
                    : is_character(high) ? "inverse"
                                         : shown(high))
            + " |\n";
    };
    for (unsigned code = 0; code < 32; ++code) {
        row(code);
    }
    text += "| 32–95, 97–122 | the ASCII character | U+0020–U+005F, U+0061–U+007A | 160–223, 225–250 inverse |\n";
    for (const unsigned code : {96U, 123U, 124U, 125U, 126U, 127U}) {
        row(code);
    }
    return text;
}

// A line of the list: the code as the form writes it, ASCII and the names in braces as code.
std::string listed(unsigned char code, const std::string& others)
{
    const std::string spelt = body({code});
    const std::string tick = spelt.size() == 1 || spelt[0] == '{' ? "`" : "";
    return "- " + std::to_string(code) + ' ' + tick + spelt + tick + ':' + others + '\n';
}

// The other spellings that To Atari reads, a line for each code.
std::string also_read()
{
    std::string text;
    for (unsigned code = 0; code < 0x80; ++code) {
        std::string others;
        for (const OtherSpelling& other : other_spellings) {
            if (other.code == code) {
                others += others.empty() ? " " : ", ";
                others += to_utf8(other.code_point) + ' ' + code_point_name(other.code_point);
            }
        }
        if (!others.empty()) {
            text += listed(static_cast<unsigned char>(code), others);
        }
    }
    return text;
}

TEST(UnicodeText, TableAndListInTheDocumentAreTheLibrarys)
{
    const std::string document = read_file(source_dir / "docs/unicode.md");
    EXPECT_NE(document.find(table()), std::string::npos) << "docs/unicode.md should hold this table:\n" << table();
    EXPECT_NE(document.find(also_read()), std::string::npos) << "docs/unicode.md should hold this list:\n"
                                                             << also_read();
}

// Each other spelling reads back as its code, reported, beside the same code's own spelling, which
// is not; and no two spellings of the table are one character.
TEST(UnicodeText, ReadsEveryOtherSpellingAsItsCode)
{
    std::set<char32_t> spelt;
    for (unsigned code = 0; code < 0x80; ++code) {
        if (is_character(static_cast<unsigned char>(code))) {
            spelt.insert(shown_as(static_cast<unsigned char>(code)));
        }
    }
    for (const OtherSpelling& other : other_spellings) {
        EXPECT_TRUE(spelt.insert(other.code_point).second) << code_point_name(other.code_point);
        const std::string text = std::string(unicode_form_mark) + '\n' + to_utf8(other.code_point) + body({other.code});
        const AtasciiText back = to_atascii(bytes_of(text), TextForm::by_mark);
        EXPECT_TRUE(back.atascii == ByteVector({other.code, other.code})) << code_point_name(other.code_point);
        ASSERT_EQ(back.problems.size(), 1U) << code_point_name(other.code_point);
        EXPECT_EQ(back.problems[0].column, 1U);
        EXPECT_NE(back.problems[0].text.find(code_point_name(other.code_point) + ") was read as"), std::string::npos)
            << back.problems[0].text;
    }
}

// A real listing, written by LIST on an Atari: its braces are ATASCII's spade and clear screen.
TEST(UnicodeText, RealListingReadsAsTheAtariShowedItAndComesBack)
{
    const std::filesystem::path corpus = std::filesystem::path(HARLUNE_CORPUS);
    if (!std::filesystem::exists(corpus / "TEXTSCRL.LIS")) {
        GTEST_SKIP() << "no " << corpus.string() << "/TEXTSCRL.LIS here";
    }
    const std::string listing = read_file(corpus / "TEXTSCRL.LIS");
    const ByteVector atascii(listing.begin(), listing.end());
    ASSERT_EQ(atascii.size(), 1948U);
    const std::string text = unicode(atascii);
    EXPECT_EQ(text.substr(0, 48), "{ATASCII}\n1 REM A Text Scroller.  Very Simple.\n2");
    EXPECT_NE(text.find("\n100 REM print \"♠clear{CLEAR}\"\n"), std::string::npos);
    EXPECT_NE(text.find("\n145 REM print \"♠home{CLEAR}♠right{CLEAR}♠delete{CLEAR}\";\n"), std::string::npos);
    EXPECT_NE(text.find("\n162 NEXT I\n"), std::string::npos);
    expect_round_trip(atascii);
    EXPECT_TRUE(to_atascii(bytes_of(text), TextForm::by_mark).problems.empty());

    // The listing as its author published it is the plain form, which converts back as it stands.
    const std::string published = read_file(corpus / "TEXTSCRL.TXT");
    const AtasciiText plain = to_atascii(bytes_of(published), TextForm::plain);
    EXPECT_TRUE(plain.atascii == atascii);
    EXPECT_TRUE(plain.problems.empty());
    EXPECT_EQ(to_atascii(bytes_of(published), TextForm::by_mark).form, "unknown");
}

} // namespace
} // namespace harlune::test
