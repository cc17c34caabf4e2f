// PC text back to ATASCII: each rule of the Unicode form and of plain text, what cannot be converted
// named by line and column, and the program's plain output converted back.

#include "text/pc_text.hpp"

#include "convert.hpp"
#include "test_bytes.hpp"
#include "text/unicode_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::test {
namespace {

using namespace std::string_literals;

AtasciiText convert(const std::string& text, TextForm form)
{
    return to_atascii({reinterpret_cast<const unsigned char*>(text.data()), text.size()}, form);
}

struct Problem {
    std::size_t line;
    std::size_t column;
    std::string text;
};

struct TextCase {
    const char* rule;
    std::string text;
    TextForm form;
    std::string form_read;
    ByteVector atascii;
    std::vector<Problem> problems;
};

const std::string mark = std::string(unicode_form_mark) + '\n';
const std::string long_line_report = " characters long: the Atari's editor takes 120, so ENTER would cut it";
const std::string cr_report = "the lines end in CR alone, as old Macs ended them: each CR was read as an end of line";
const std::string control_report = "is a control character, which the Unicode form never holds: ";
const std::string controls_report = "are control characters, which the Unicode form never holds: ";

TEST(PcText, ConvertsEachRuleAndReportsWhatItCannot)
{
    const std::vector<TextCase> cases = {
        {"LF, CR LF and TAB", "10 A\n20\tB\r\n", TextForm::plain, "plain",
            {'1', '0', ' ', 'A', 155, '2', '0', 127, 'B', 155}, {}},
        {"every other ASCII byte as it stands, a CR that no LF follows among them", "{}~`\r\x00\x01\x1b\x7f\n"s,
            TextForm::plain, "plain", {123, 125, 126, 96, 13, 0, 1, 27, 127, 155}, {}},
        {"CR alone ends the lines of a text that has no LF", "10 A\r20 B\r", TextForm::plain, "plain",
            {'1', '0', ' ', 'A', 155, '2', '0', ' ', 'B', 155}, {{1, 5, cr_report}}},
        {"no line end at the end", "A\n\nB", TextForm::plain, "plain", {'A', 155, 155, 'B'}, {}},
        {"the Unicode form's symbols", "♥🮇┣●♦♠▂", TextForm::plain, "plain", {0, 2, 1, 20, 96, 123, 14},
            {}},
        {"other spellings of the same shapes, read and reported", "┌─┐│▁•", TextForm::plain, "plain",
            {17, 18, 5, 124, 14, 20},
            {{1, 1, "\"┌─┐│▁•\" (U+250C U+2500 U+2510 U+2502 U+2581 U+2022) were read as \"┏━┓|▂●\""}}},
        {"the edge lines of the published mapping", "⎸⎹⎺⎽", TextForm::plain, "plain", {22, 2, 13, 14},
            {{1, 1, "\"⎸⎹⎺⎽\" (U+23B8 U+23B9 U+23BA U+23BD) were read as \"▎🮇🮂▂\""}}},
        {"the screen's symbols for the control codes", mark + "␛↑↓←→◀▶", TextForm::by_mark, "unicode",
            {27, 28, 29, 30, 31, 126, 127},
            {{2, 1,
                "\"␛↑↓←→◀▶\" (U+241B U+2191 U+2193 U+2190 U+2192 U+25C0 U+25B6) were read as "
                "\"{ESC}{UP}{DOWN}{LEFT}{RIGHT}{BACK S}{TAB}\""}}},
        {"a word processor's quotes and dashes, each run once", "“Hi” – it’s ┃—", TextForm::plain, "plain",
            {'"', 'H', 'i', '"', ' ', '-', ' ', 'i', 't', '\'', 's', ' ', '|', '-'},
            {{1, 1, "\"“\" (U+201C) was read as \"\"\""}, {1, 4, "\"”\" (U+201D) was read as \"\"\""},
                {1, 6, "\"–\" (U+2013) was read as \"-\""}, {1, 10, "\"’\" (U+2019) was read as \"'\""},
                {1, 13, "\"┃—\" (U+2503 U+2014) were read as \"|-\""}}},
        {"a long run of them named by its first", "─────────", TextForm::plain, "plain", ByteVector(9, 18),
            {{1, 1,
                "\"────────…\" (U+2500 U+2500 U+2500 U+2500 U+2500 U+2500 U+2500 U+2500 … (9 characters)) were "
                "read as \"━━━━━━━━…\""}}},
        {"a character with no ATASCII twin", "A\né!", TextForm::plain, "plain", {'A', 155, '?', '!'},
            {{2, 1, "\"é\" (U+00E9) has no ATASCII character: it became \"?\""}}},
        {"a run of them, once", "x日本語\U0010FFFF", TextForm::plain, "plain", {'x', '?', '?', '?', '?'},
            {{1, 2,
                "\"日本語\U0010FFFF\" (U+65E5 U+672C U+8A9E U+10FFFF) have no ATASCII character: each became \"?\""}}},
        {"bytes that are not UTF-8 kept", "A\xD3\xC3 \xC2", TextForm::plain, "plain", {'A', 0xD3, 0xC3, ' ', 0xC2},
            {{1, 2, "bytes 211 195 are not UTF-8: kept as they stand, as ATASCII bytes"},
                {1, 5, "byte 194 is not UTF-8: kept as it stands, as an ATASCII byte"}}},
        {"a long run named by its first bytes", std::string(9, '\x80'), TextForm::plain, "plain", ByteVector(9, 0x80),
            {{1, 1,
                "bytes 128 128 128 128 128 128 128 128 … (9 bytes) are not UTF-8: kept as they stand, as ATASCII "
                "bytes"}}},
        {"a byte-order mark dropped",
            "\xEF\xBB\xBF"
            "A",
            TextForm::plain, "plain", {'A'}, {}},
        {"a line of 120 is whole", std::string(120, 'x') + '\n', TextForm::plain, "plain",
            joined({ByteVector(120, 'x'), {155}}), {}},
        {"a line of 121 is too long", "A\n" + std::string(121, 'x'), TextForm::plain, "plain",
            joined({{'A', 155}, ByteVector(121, 'x')}), {{2, 0, "the line is 121" + long_line_report}}},
        {"names and symbols", mark + "1 ?\"{CLEAR}♥{DEL LINE}\"", TextForm::by_mark, "unicode",
            {'1', ' ', '?', '"', 125, 0, 156, '"'}, {}},
        {"inverse video", mark + "{INV}A♥ {/INV}B", TextForm::by_mark, "unicode", {0xC1, 0x80, 0xA0, 'B'}, {}},
        {"a name inside inverse video stays itself", mark + "{INV}A{BELL}B{/INV}", TextForm::by_mark, "unicode",
            {0xC1, 253, 0xC2}, {}},
        {"inverse video ends with the line", mark + "x{INV}A\nB", TextForm::by_mark, "unicode", {'x', 0xC1, 155, 'B'},
            {{2, 2, "{INV} has no {/INV} on its line: the inverse video ends with the line"}}},
        {"a character with no inverse", mark + "{INV}~\t{/INV}", TextForm::by_mark, "unicode", {126, 127},
            {{2, 6, "\"~\" has no inverse video: it was kept as it is"},
                {2, 7, "U+0009 has no inverse video: it was kept as it is"}}},
        {"a reading with no inverse, after its run", mark + "{INV}“←{/INV}", TextForm::by_mark, "unicode", {0xA2, 30},
            {{2, 6, "\"“←\" (U+201C U+2190) were read as \"\"{LEFT}\""},
                {2, 7, "\"←\" has no inverse video: it was kept as it is"}}},
        {"a second {INV} leaves the column of the first", mark + "x{INV}A{INV}B\nC", TextForm::by_mark, "unicode",
            {'x', 0xC1, 0xC2, 155, 'C'},
            {{2, 2, "{INV} has no {/INV} on its line: the inverse video ends with the line"}}},
        {"control characters that the form never holds",
            mark
                + "A\x00\x07\tB\x1b\x0c"
                  "C\rD\x7f\n"s,
            TextForm::by_mark, "unicode", {'A', 0, 7, 127, 'B', 27, 12, 'C', 13, 'D', 127, 155},
            {{2, 2, "U+0000 U+0007 " + controls_report + "they were kept as \"♥╲\""},
                {2, 6, "U+001B U+000C " + controls_report + "they were kept as \"{ESC}▘\""},
                {2, 9, "U+000D " + control_report + "it was kept as \"🮂\""},
                {2, 11, "U+007F " + control_report + "it was kept as \"{TAB}\""}}},
        {"a control character is kept as its byte in inverse video too", mark + "{INV}A\x01\x1c{/INV}",
            TextForm::by_mark, "unicode", {0xC1, 1, 28},
            {{2, 7, "U+0001 U+001C " + controls_report + "they were kept as \"┣{UP}\""}}},
        {"the Unicode form in lines that end in CR alone", "{ATASCII}\r{UP}\rx{INV}A\r", TextForm::by_mark, "unicode",
            {28, 155, 'x', 0xC1, 155},
            {{2, 5, cr_report}, {3, 2, "{INV} has no {/INV} on its line: the inverse video ends with the line"}}},
        {"braces that are no name", mark + "{FOO}}", TextForm::by_mark, "unicode", {'?', 'F', 'O', 'O', '?', '?'},
            {{2, 1, "\"{\" starts no name of the Unicode form: it became \"?\""},
                {2, 5, "\"}\" ends no name of the Unicode form: it became \"?\""},
                {2, 6, "\"}\" ends no name of the Unicode form: it became \"?\""}}},
        {"the mark after a byte-order mark and with CR LF", "\xEF\xBB\xBF{ATASCII} \r\n{UP}\r\n", TextForm::by_mark,
            "unicode", {28, 155}, {}},
        {"the Unicode form without its mark", "{UP}", TextForm::unicode, "unicode", {28}, {}},
        {"plain text asked for reads the mark as text", mark + "{UP}", TextForm::plain, "plain",
            {123, 'A', 'T', 'A', 'S', 'C', 'I', 'I', 125, 155, 123, 'U', 'P', 125}, {}},
        {"no mark and no brace: both forms read it alike", "A♠", TextForm::by_mark, "plain", {'A', 123}, {}},
        {"no mark, with braces: the caller must ask", "A{UP}", TextForm::by_mark, "unknown", {}, {}},
        {"an empty text", "", TextForm::by_mark, "plain", {}, {}},
    };
    for (const TextCase& c : cases) {
        const AtasciiText converted = convert(c.text, c.form);
        EXPECT_EQ(converted.form, c.form_read) << c.rule;
        EXPECT_EQ(std::string(converted.atascii.begin(), converted.atascii.end()),
            std::string(c.atascii.begin(), c.atascii.end()))
            << c.rule;
        ASSERT_EQ(converted.problems.size(), c.problems.size()) << c.rule;
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(converted.problems[i].line, c.problems[i].line) << c.rule;
            EXPECT_EQ(converted.problems[i].column, c.problems[i].column) << c.rule;
            EXPECT_EQ(converted.problems[i].text, c.problems[i].text) << c.rule;
        }
    }
}

// The mark rule is one answer per text, which a front end asks once: each conversion that then
// names the form it told converts the text as the rule itself does.
TEST(PcText, TellsTheFormOnceForEveryConversion)
{
    struct MarkCase {
        std::string text;
        MarkTells told;
        std::string_view form_read;
    };
    const std::vector<MarkCase> cases = {
        {mark + "{UP}", MarkTells::unicode, "unicode"},
        {"\xEF\xBB\xBF{ATASCII} \r\n{UP}", MarkTells::unicode, "unicode"},
        {"{ATASCII}\r{UP}\r", MarkTells::unicode, "unicode"},
        {"A♠\n", MarkTells::plain, "plain"},
        {"", MarkTells::plain, "plain"},
        {"A{UP}", MarkTells::ask, "unknown"},
        {"\n" + mark, MarkTells::ask, "unknown"},
        {"{ATASCII}x\n", MarkTells::ask, "unknown"},
    };
    for (const MarkCase& c : cases) {
        const std::span<const unsigned char> text(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size());
        EXPECT_EQ(mark_tells(text), c.told) << c.text;
        const AtasciiText by_mark = to_atascii(text, TextForm::by_mark);
        EXPECT_EQ(by_mark.form, c.form_read) << c.text;
        if (c.told != MarkTells::ask) {
            const AtasciiText told
                = to_atascii(text, c.told == MarkTells::unicode ? TextForm::unicode : TextForm::plain);
            EXPECT_TRUE(told.atascii == by_mark.atascii) << c.text;
            EXPECT_EQ(told.problems.size(), by_mark.problems.size()) << c.text;
        }
    }
}

// The program's plain output converts back to the bytes it came from, but for what the plain form
// cannot tell apart (docs/design.md): the graphics characters 9 and 10, 13 before an end of line,
// and inverse bytes that happen to be UTF-8. Bytes that start no UTF-8 character stand for those.
TEST(PcText, PlainOutputComesBack)
{
    ByteVector alphabet;
    for (unsigned value = 0; value < 256; ++value) {
        if (value != 9 && value != 10 && value != 13 && (value < 0xC0 || value > 0xF4)) {
            alphabet.push_back(static_cast<unsigned char>(value));
        }
    }
    std::mt19937 random(155);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    ByteVector atascii(1 << 16);
    std::generate(atascii.begin(), atascii.end(), [&] { return alphabet[pick(random)]; });
    std::string plain;
    for (const unsigned char byte : atascii) {
        plain += static_cast<char>(ascii_byte(byte));
    }
    const AtasciiText back = convert(plain, TextForm::plain);
    EXPECT_TRUE(back.atascii == atascii);
    ASSERT_EQ(back.problems.size(), most_problems_listed + 1);
    EXPECT_NE(back.problems.back().text.find(" more problems from here on are not listed"), std::string::npos);
    for (std::size_t i = 0; i < most_problems_listed; ++i) {
        const TextProblem& problem = back.problems[i];
        EXPECT_TRUE(problem.column == 0 || problem.text.find("not UTF-8") != std::string::npos) << problem.text;
    }
}

// Past the most listed, one last problem counts the rest from where the first of them stands.
TEST(PcText, ListsTheFirstProblemsAndCountsTheRest)
{
    std::string text;
    for (std::size_t i = 0; i < most_problems_listed + 2; ++i) {
        text += "é ";
    }
    const AtasciiText converted = convert(text + "\nA", TextForm::plain);
    ASSERT_EQ(converted.problems.size(), most_problems_listed + 1);
    EXPECT_EQ(converted.problems[most_problems_listed - 1].column, 2 * most_problems_listed - 1);
    EXPECT_EQ(converted.problems.back().line, 1U);
    EXPECT_EQ(converted.problems.back().column, 2 * most_problems_listed + 1);
    // The two last "é", and the line, too long for the Atari's editor.
    EXPECT_EQ(converted.problems.back().text, "3 more problems from here on are not listed");
    EXPECT_EQ(converted.atascii.size(), text.size() / 3 * 2 + 2);
}

} // namespace
} // namespace harlune::test
