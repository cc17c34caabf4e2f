// The BASIC lister on programs built token by token: each statement, operator and function as LIST
// prints it, numbers, the dialect that the tokens choose and why, indentation, damage, and the real programs.

#include "basic/listing.hpp"

#include "basic_program.hpp"
#include "basic_samples.hpp"
#include "corpus_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace harlune::test {
namespace {

// Statement tokens.
constexpr unsigned char rem = 0, data = 1, let = 6, if_ = 7, for_ = 8, next = 9, goto_ = 10, dim = 20, end = 21,
                        on = 30, print = 32, implied_let = 54, syntax_error = 55;
constexpr unsigned char repeat = 60, until = 61, while_ = 62, wend = 63, else_ = 64, endif = 65, do_ = 69, loop = 70,
                        proc = 79, endproc = 81;
// Operator tokens.
constexpr unsigned char comma = 0x12, semicolon = 0x15, on_goto = 0x17, to = 0x19, step = 0x1A, then = 0x1B,
                        not_ = 0x28, close = 0x2C, assign = 0x2D, string_paren = 0x37, array_paren = 0x38,
                        dim_array_paren = 0x39, function_paren = 0x3A, dim_string_paren = 0x3B, array_comma = 0x3C,
                        len = 0x42;

std::string as_text(const ByteVector& bytes)
{
    return {bytes.begin(), bytes.end()};
}

void expect_listing(const ByteVector& saved, const std::vector<std::string>& lines, const char* dialect)
{
    const BasicListing listed = list_basic_program(saved);
    EXPECT_EQ(as_text(listed.listing), as_text(listing(lines)));
    EXPECT_EQ(dialect_name(listed.dialect), dialect);
    for (const BasicProblem& problem : listed.problems) {
        ADD_FAILURE() << "line " << problem.line << ": " << problem.text;
    }
}

// Token numbers and their keywords, as the descriptions of the tokens give them (0x36, the
// assignment without LET, and 0x37, ERROR-, are tested with the statements).
struct Keyword {
    unsigned char token;
    const char* keyword;
};
constexpr std::array<Keyword, 54> atari_statements
    = {{{0x00, "REM"}, {0x01, "DATA"}, {0x02, "INPUT"}, {0x03, "COLOR"}, {0x04, "LIST"}, {0x05, "ENTER"}, {0x06, "LET"},
        {0x07, "IF"}, {0x08, "FOR"}, {0x09, "NEXT"}, {0x0A, "GOTO"}, {0x0B, "GO TO"}, {0x0C, "GOSUB"}, {0x0D, "TRAP"},
        {0x0E, "BYE"}, {0x0F, "CONT"}, {0x10, "COM"}, {0x11, "CLOSE"}, {0x12, "CLR"}, {0x13, "DEG"}, {0x14, "DIM"},
        {0x15, "END"}, {0x16, "NEW"}, {0x17, "OPEN"}, {0x18, "LOAD"}, {0x19, "SAVE"}, {0x1A, "STATUS"}, {0x1B, "NOTE"},
        {0x1C, "POINT"}, {0x1D, "XIO"}, {0x1E, "ON"}, {0x1F, "POKE"}, {0x20, "PRINT"}, {0x21, "RAD"}, {0x22, "READ"},
        {0x23, "RESTORE"}, {0x24, "RETURN"}, {0x25, "RUN"}, {0x26, "STOP"}, {0x27, "POP"}, {0x28, "?"}, {0x29, "GET"},
        {0x2A, "PUT"}, {0x2B, "GRAPHICS"}, {0x2C, "PLOT"}, {0x2D, "POSITION"}, {0x2E, "DOS"}, {0x2F, "DRAWTO"},
        {0x30, "SETCOLOR"}, {0x31, "LOCATE"}, {0x32, "SOUND"}, {0x33, "LPRINT"}, {0x34, "CSAVE"}, {0x35, "CLOAD"}}};
// 0x54, a line of 30 dashes, prints no keyword.
constexpr std::array<Keyword, 44> turbo_statements = {{{0x38, "DPOKE"}, {0x39, "MOVE"}, {0x3A, "-MOVE"}, {0x3B, "*F"},
    {0x3C, "REPEAT"}, {0x3D, "UNTIL"}, {0x3E, "WHILE"}, {0x3F, "WEND"}, {0x40, "ELSE"}, {0x41, "ENDIF"}, {0x42, "BPUT"},
    {0x43, "BGET"}, {0x44, "FILLTO"}, {0x45, "DO"}, {0x46, "LOOP"}, {0x47, "EXIT"}, {0x48, "DIR"}, {0x49, "LOCK"},
    {0x4A, "UNLOCK"}, {0x4B, "RENAME"}, {0x4C, "DELETE"}, {0x4D, "PAUSE"}, {0x4E, "TIME$="}, {0x4F, "PROC"},
    {0x50, "EXEC"}, {0x51, "ENDPROC"}, {0x52, "FCOLOR"}, {0x53, "*L"}, {0x55, "RENUM"}, {0x56, "DEL"}, {0x57, "DUMP"},
    {0x58, "TRACE"}, {0x59, "TEXT"}, {0x5A, "BLOAD"}, {0x5B, "BRUN"}, {0x5C, "GO#"}, {0x5D, "#"}, {0x5E, "*B"},
    {0x5F, "PAINT"}, {0x60, "CLS"}, {0x61, "DSOUND"}, {0x62, "CIRCLE"}, {0x63, "%PUT"}, {0x64, "%GET"}}};

TEST(BasicListing, EveryAtariStatementIsItsKeywordAndOneBlank)
{
    std::vector<BasicLine> lines;
    std::vector<std::string> expected;
    for (const Keyword& k : atari_statements) {
        lines.push_back({k.token, {{k.token, {}}}});
        expected.push_back(std::to_string(k.token) + ' ' + k.keyword + ' ');
    }
    expect_listing(saved_program({}, lines), expected, "Atari BASIC");
}

// Each operator between B and C of A=B...C, as one line: the word operators with a blank on each
// side, the rest bare. The parentheses of arrays print nothing, their names ending in "(".
struct OperatorCase {
    unsigned char token;
    const char* printed;
};
constexpr std::array<OperatorCase, 42> atari_operators = {{{0x12, ","}, {0x13, "$"}, {0x14, ":"}, {0x15, ";"},
    {0x16, ""}, {0x17, " GOTO "}, {0x18, " GOSUB "}, {0x19, " TO "}, {0x1A, " STEP "}, {0x1B, " THEN "}, {0x1C, "#"},
    {0x1D, "<="}, {0x1E, "<>"}, {0x1F, ">="}, {0x20, "<"}, {0x21, ">"}, {0x22, "="}, {0x23, "^"}, {0x24, "*"},
    {0x25, "+"}, {0x26, "-"}, {0x27, "/"}, {0x28, " NOT "}, {0x29, " OR "}, {0x2A, " AND "}, {0x2B, "("}, {0x2C, ")"},
    {0x2D, "="}, {0x2E, "="}, {0x2F, "<="}, {0x30, "<>"}, {0x31, ">="}, {0x32, "<"}, {0x33, ">"}, {0x34, "="},
    {0x35, "+"}, {0x36, "-"}, {0x37, "("}, {0x38, ""}, {0x39, ""}, {0x3A, "("}, {0x3B, "("}}};
constexpr std::array<OperatorCase, 13> turbo_operators
    = {{{0x55, "DPEEK"}, {0x56, "&"}, {0x57, "!"}, {0x58, "INSTR"}, {0x59, "INKEY$"}, {0x5A, " EXOR "}, {0x5B, "HEX$"},
        {0x5C, "DEC"}, {0x5D, " DIV "}, {0x5E, "FRAC"}, {0x5F, "TIME$"}, {0x60, "TIME"}, {0x61, " MOD "}}};
constexpr std::array<OperatorCase, 12> more_turbo_operators
    = {{{0x62, " EXEC "}, {0x63, "RND"}, {0x64, "RAND"}, {0x65, "TRUNC"}, {0x66, "%0"}, {0x67, "%1"}, {0x68, "%2"},
        {0x69, "%3"}, {0x6A, " GO# "}, {0x6B, "UINSTR"}, {0x6C, "ERR"}, {0x6D, "ERL"}}};

template <std::size_t size>
void expect_operators(const std::array<OperatorCase, size>& cases, const char* dialect)
{
    std::vector<BasicLine> lines;
    std::vector<std::string> expected;
    for (const OperatorCase& c : cases) {
        lines.push_back({c.token, {{implied_let, {variable(0), assign, variable(1), c.token, variable(2)}}}});
        expected.push_back(std::to_string(c.token) + " A=B" + c.printed + "C");
    }
    expect_listing(saved_program({"A", "B", "C"}, lines), expected, dialect);
}

TEST(BasicListing, OperatorsPrintBareExceptTheWordOperators)
{
    expect_operators(atari_operators, "Atari BASIC");
    expect_operators(turbo_operators, "Turbo-BASIC XL");
    expect_operators(more_turbo_operators, "Turbo-BASIC XL");
}

TEST(BasicListing, FunctionsPrintBareBeforeTheirParenthesis)
{
    constexpr std::array<Keyword, 24> functions = {{{0x3D, "STR$"}, {0x3E, "CHR$"}, {0x3F, "USR"}, {0x40, "ASC"},
        {0x41, "VAL"}, {0x42, "LEN"}, {0x43, "ADR"}, {0x44, "ATN"}, {0x45, "COS"}, {0x46, "PEEK"}, {0x47, "SIN"},
        {0x48, "RND"}, {0x49, "FRE"}, {0x4A, "EXP"}, {0x4B, "LOG"}, {0x4C, "CLOG"}, {0x4D, "SQR"}, {0x4E, "SGN"},
        {0x4F, "ABS"}, {0x50, "INT"}, {0x51, "PADDLE"}, {0x52, "STICK"}, {0x53, "PTRIG"}, {0x54, "STRIG"}}};
    std::vector<BasicLine> lines;
    std::vector<std::string> expected;
    for (const Keyword& f : functions) {
        lines.push_back({f.token, {{implied_let, {variable(0), assign, f.token, function_paren, variable(1), close}}}});
        expected.push_back(std::to_string(f.token) + " A=" + f.keyword + "(B)");
    }
    expect_listing(saved_program({"A", "B"}, lines), expected, "Atari BASIC");
}

TEST(BasicListing, StatementsJoinAsTheAtariListsThem)
{
    const std::vector<BasicLine> lines = {
        {10, {{print, {variable(0)}}, {goto_, integer(10)}}},
        {20, {{if_, {variable(0), then}}, {print, {}}}},
        {30, {{if_, {not_, variable(0), then, 0x0E, 0x40, 0x20, 0, 0, 0, 0}}}},
        {40, {{for_, joined({{variable(1), assign}, integer(1), {to}, integer(10), {step}, integer(2)})}}},
        {50, {{on, joined({{variable(0), on_goto}, integer(10), {comma}, integer(20)})}}},
        {60,
            {{dim,
                joined({{variable(2), dim_string_paren}, integer(10), {close, comma, variable(3), dim_array_paren},
                    integer(5), {close}})}}},
        {70,
            {{implied_let,
                joined({{variable(3), array_paren}, integer(1),
                    {close, assign, len, function_paren, variable(2), string_paren}, integer(2), {array_comma},
                    integer(3), {close, close}})}}},
        {80, {{let, joined({{variable(0), assign}, integer(1)})}, {next, {variable(1)}}}},
        {90, {{print, joined({string(text("HELLO")), {semicolon, variable(2)}})}, {end, {}}}},
        {100, {{rem, text("HI:THERE \"")}}},
        {110, {{data, text("1,2,ABC")}}},
        {120, {{print, {}}, {rem, {}}}},
        {130, {{data, {}}}},
        {140, {{syntax_error, text("PRIMT X")}}},
        {32767, {{end, {}}}},
    };
    expect_listing(saved_program({"A", "I", "A$", "B("}, lines),
        {"10 PRINT A:GOTO 10", "20 IF A THEN PRINT ", "30 IF  NOT A THEN 20", "40 FOR I=1 TO 10 STEP 2",
            "50 ON A GOTO 10,20", "60 DIM A$(10),B(5)", "70 B(1)=LEN(A$(2,3))", "80 LET A=1:NEXT I",
            "90 PRINT \"HELLO\";A$:END ", "100 REM HI:THERE \"", "110 DATA 1,2,ABC", "120 PRINT :REM ", "130 DATA ",
            "140 ERROR- PRIMT X", "32767 END "},
        "Atari BASIC");
}

struct NumberCase {
    ByteVector stored;
    const char* printed;
};

TEST(BasicListing, NumbersPrintAsTheAtarisFloatingPoint)
{
    const std::vector<NumberCase> cases = {
        {{0x00, 0, 0, 0, 0, 0}, "0"},
        {{0x40, 0x01, 0, 0, 0, 0}, "1"},
        {{0x41, 0x01, 0x00, 0, 0, 0}, "100"},
        {{0x42, 0x01, 0x23, 0x45, 0, 0}, "12345"},
        {{0x40, 0x03, 0x14, 0x15, 0x92, 0x65}, "3.14159265"},
        {{0x40, 0x01, 0x50, 0, 0, 0}, "1.5"},
        {{0x3F, 0x50, 0, 0, 0, 0}, "0.5"},
        {{0x3F, 0x01, 0, 0, 0, 0}, "0.01"},
        {{0x3E, 0x10, 0, 0, 0, 0}, "1E-03"},
        {{0x3E, 0x01, 0x23, 0, 0, 0}, "1.23E-04"},
        {{0x3B, 0x10, 0, 0, 0, 0}, "1E-09"},
        {{0x44, 0x99, 0x99, 0x99, 0x99, 0x99}, "9999999999"},
        {{0x45, 0x01, 0, 0, 0, 0}, "1E+10"},
        {{0x45, 0x15, 0, 0, 0, 0}, "1.5E+11"},
        {{0x70, 0x99, 0x99, 0x99, 0x99, 0x99}, "9.999999999E+97"},
        {{0x0F, 0x01, 0, 0, 0, 0}, "1E-98"},
        {{0xC0, 0x02, 0, 0, 0, 0}, "-2"},
    };
    std::vector<BasicLine> lines;
    std::vector<std::string> expected;
    for (unsigned i = 0; i < cases.size(); ++i) {
        lines.push_back({i, {{print, number(cases[i].stored)}}});
        expected.push_back(std::to_string(i) + " PRINT " + cases[i].printed);
    }
    expect_listing(saved_program({}, lines), expected, "Atari BASIC");
}

TEST(BasicListing, StringsAndTextKeepTheirRawBytes)
{
    ByteVector low;
    ByteVector high;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (byte != 155) {
            (byte < 128 ? low : high).push_back(static_cast<unsigned char>(byte));
        }
    }
    const ByteVector long_text(249, 'X');
    const ByteVector saved = saved_program({},
        {{10, {{print, string(low)}}}, {20, {{print, string(high)}}}, {30, {{rem, high}}}, {40, {{rem, long_text}}}});
    const std::string quoted_low = as_text(joined({{'"'}, low, {'"'}}));
    const std::string quoted_high = as_text(joined({{'"'}, high, {'"'}}));
    const BasicListing listed = list_basic_program(saved);
    EXPECT_EQ(as_text(listed.listing),
        as_text(listing({"10 PRINT " + quoted_low, "20 PRINT " + quoted_high, "30 REM " + as_text(high),
            "40 REM " + as_text(long_text)})));
    EXPECT_TRUE(listed.problems.empty());
    // Line 40 is the longest that a line can be.
    EXPECT_EQ(line_bytes({40, {{rem, long_text}}})[2], 255);
}

TEST(BasicListing, EveryTurboStatementIsItsKeywordAndOneBlank)
{
    for (const Keyword& k : turbo_statements) {
        SCOPED_TRACE(k.keyword);
        expect_listing(
            saved_program({}, {{10, {{k.token, {}}}}}), {"10 " + std::string(k.keyword) + ' '}, "Turbo-BASIC XL");
    }
    expect_listing(saved_program({}, {{10, {{0x54, {}}}}}), {"10 " + std::string(30, '-')}, "Turbo-BASIC XL");
}

TEST(BasicListing, TurboConstantsAndItsVariablesPastTheFirst128)
{
    std::vector<std::string> names;
    names.reserve(131);
    for (int i = 0; i < 131; ++i) {
        names.push_back(std::string("N").append(std::to_string(i)));
    }
    const auto hex = [](const ByteVector& six) { return joined({{0x0D}, six}); };
    const std::vector<BasicLine> lines = {
        {10,
            {{print,
                joined({hex({0x42, 0x05, 0x42, 0x72, 0, 0}), {comma}, hex({0x41, 0x02, 0x55, 0, 0, 0}), {comma},
                    hex({0, 0, 0, 0, 0, 0})})}}},
        {20, {{implied_let, joined({{0x00, 0x82, assign}, integer(1)})}}},
    };
    expect_listing(saved_program(names, lines), {"10 PRINT $D400,$FF,$00", "20 N130=1"}, "Turbo-BASIC XL");
}

// Each as PRINT's only argument, in a table of Turbo-BASIC XL's hex constants: the value as
// stored (in floating point), as LIST prints it, and whether it is reported.
TEST(BasicListing, HexConstantsPrintInTwoDigitsBelow256AndFourFrom256)
{
    struct HexCase {
        ByteVector stored;
        const char* printed;
        bool reported;
    };
    const std::vector<HexCase> cases = {
        {{0x00, 0, 0, 0, 0, 0}, "$00", false},
        {{0x40, 0x15, 0, 0, 0, 0}, "$0F", false},
        {{0x41, 0x02, 0x55, 0, 0, 0}, "$FF", false},
        {{0x41, 0x02, 0x56, 0, 0, 0}, "$0100", false},
        {{0x41, 0x07, 0x94, 0, 0, 0}, "$031A", false},
        {{0x42, 0x06, 0x55, 0x35, 0, 0}, "$FFFF", false},
        {{0x42, 0x06, 0x55, 0x36, 0, 0}, "$65536", true},
        {{0x44, 0x42, 0x94, 0x96, 0x72, 0x96}, "$4294967296", true},
        {{0x40, 0x01, 0x50, 0, 0, 0}, "$1.5", true},
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.printed);
        const BasicListing listed
            = list_basic_program(saved_program({}, {{10, {{print, joined({{0x0D}, c.stored})}}}}));
        EXPECT_EQ(as_text(listed.listing), as_text(listing({std::string("10 PRINT ") + c.printed})));
        EXPECT_EQ(listed.problems.size(), c.reported ? 1U : 0U);
    }
}

// Which dialect the tokens call for, why, which dialects the program may be in and may be listed
// as: none is certain, since Turbo-BASIC XL has all of Atari BASIC's keywords and BASIC XL's own
// could be Turbo-BASIC XL's. The reason never starts by naming the dialect, which the page shows.
TEST(BasicListing, TheTokensChooseTheDialectAndSayWhy)
{
    struct DialectCase {
        const char* name;
        ByteVector saved;
        BasicDialect dialect;
        std::vector<std::string> may_be;
        std::vector<BasicDialect> allowed;
        const char* reason; // words in it
    };
    constexpr BasicDialect atari = BasicDialect::atari;
    constexpr BasicDialect turbo = BasicDialect::turbo;
    const std::vector<std::string> atari_or_turbo = {"Atari BASIC", "Turbo-BASIC XL"};
    const std::vector<std::string> turbo_or_xl = {"Turbo-BASIC XL", "BASIC XL"};
    const auto names = [](std::size_t count) {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < count; ++i) {
            all.push_back(std::string("N").append(std::to_string(i)));
        }
        return all;
    };
    constexpr unsigned char dpeek = 0x55;
    const char* const both = "Every keyword in it is both Atari BASIC's and Turbo-BASIC XL's, and nothing else in it "
                             "tells the two apart";
    const std::vector<DialectCase> cases = {
        {"Atari BASIC's tokens, which Turbo-BASIC XL has too", saved_program({"A"}, {{10, {{print, {variable(0)}}}}}),
            atari, atari_or_turbo, {atari, turbo}, both},
        {"no variables", saved_program({}, {{10, {{print, {}}}}}), atari, atari_or_turbo, {atari, turbo}, both},
        {"exactly 128 variables", saved_program(names(128), {{10, {{print, {variable(127)}}}}}), atari, atari_or_turbo,
            {atari, turbo}, both},
        {"129 variables", saved_program(names(129), {{10, {{print, {variable(0)}}}}}), turbo, turbo_or_xl, {turbo},
            "It has 129 variables, more than the 128 that Atari BASIC allows; BASIC XL's own additions could not be "
            "checked here"},
        {"only a hex constant", saved_program({}, {{10, {{print, {0x0D, 0x40, 0x16, 0, 0, 0, 0}}}}}), turbo,
            turbo_or_xl, {turbo}, "Line 10 has a hex constant, which Atari BASIC lacks and Turbo-BASIC XL has"},
        {"only DPEEK", saved_program({"A"}, {{20, {{print, {dpeek, function_paren, variable(0), close}}}}}), turbo,
            turbo_or_xl, {turbo}, "Line 20 has DPEEK, which Atari BASIC lacks"},
        {"only a variable past the 128th", saved_program(names(129), {{30, {{print, {0x00, 0x80}}}}}), turbo,
            turbo_or_xl, {turbo}, "Line 30 has a variable past the 128th"},
        {"a statement that neither has", saved_program({}, {{40, {{120, {}}}}}), atari, {}, {},
            "Line 40 has keyword number 120, which neither Atari BASIC nor Turbo-BASIC XL has"},
        {"an operator that neither has", saved_program({}, {{50, {{repeat, {}}, {print, {0x10}}}}}), turbo, {}, {},
            "Line 50 has operator or function number 16, which neither Atari BASIC nor Turbo-BASIC XL has: the "
            "program is damaged, or in another BASIC such as BASIC XL or XE"},
    };
    for (const DialectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BasicListing listed = list_basic_program(c.saved);
        EXPECT_EQ(dialect_name(listed.dialect), dialect_name(c.dialect));
        EXPECT_EQ(listed.may_be, c.may_be);
        EXPECT_EQ(listed.allowed, c.allowed);
        EXPECT_FALSE(listed.certain);
        EXPECT_EQ(listed.reason.find(c.reason), 0U) << listed.reason;
        EXPECT_EQ(std::count(listed.reason.begin(), listed.reason.end(), '.'), 1) << listed.reason;
        EXPECT_EQ(listed.reason.find("token"), std::string::npos);
    }
}

TEST(BasicListing, ADialectAskedForIsListed)
{
    const ByteVector plain = saved_program({"I"},
        {{10, {{for_, joined({{variable(0), assign}, integer(1), {to}, integer(2)})}}}, {20, {{next, {variable(0)}}}}});
    const BasicListing as_turbo = list_basic_program(plain, BasicDialect::turbo);
    EXPECT_EQ(as_text(as_turbo.listing), as_text(listing({"10 FOR I=1 TO 2", "20 NEXT I"})));
    EXPECT_EQ(as_turbo.dialect, BasicDialect::turbo);
    EXPECT_EQ(as_turbo.reason.find("As asked: every keyword in it is both"), 0U) << as_turbo.reason;
    const std::vector<BasicDialect> both = {BasicDialect::atari, BasicDialect::turbo};
    EXPECT_EQ(as_turbo.allowed, both);

    // Turbo-BASIC XL's tokens, listed as Atari BASIC: unknown, and the hex constant's six bytes
    // after its token read as tokens.
    const ByteVector turbo = saved_program({}, {{10, {{repeat, {}}}}, {20, {{print, {0x0D, 0, 0, 0, 0, 0, 0}}}}});
    const BasicListing as_atari = list_basic_program(turbo, BasicDialect::atari);
    EXPECT_EQ(as_text(as_atari.listing),
        as_text(listing({"10 [statement 60] ",
            "20 PRINT [token 13][token 0][token 0][token 0][token 0][token 0]"
            "[token 0]"})));
    EXPECT_EQ(as_atari.dialect, BasicDialect::atari);
    EXPECT_EQ(as_atari.allowed, std::vector{BasicDialect::turbo});
    ASSERT_EQ(as_atari.problems.size(), 8U);
    EXPECT_EQ(as_atari.problems[0].line, 10);
    EXPECT_EQ(as_atari.problems[0].text, "keyword number 60 is not Atari BASIC's");
}

// BASIC A+ numbers its statements otherwise: its SAVE, which the direct-mode line holds, is 29.
// That is certain, and it is listed only when asked, with the reason that its keywords come out
// wrong then.
TEST(BasicListing, AProgramThatBasicAPlusSavedIsNotListedUnlessAsked)
{
    ByteVector saved = saved_program({"A"}, {{10, {{print, {variable(0)}}}}});
    saved[saved.size() - 7] = 29;
    const BasicListing listed = list_basic_program(saved);
    EXPECT_EQ(listed.dialect, BasicDialect::decide);
    EXPECT_TRUE(listed.certain);
    EXPECT_EQ(listed.may_be, std::vector<std::string>{"BASIC A+"});
    const std::vector<BasicDialect> both = {BasicDialect::atari, BasicDialect::turbo};
    EXPECT_EQ(listed.allowed, both);
    EXPECT_TRUE(listed.listing.empty());
    EXPECT_EQ(listed.reason,
        "The SAVE command kept at its end is numbered as BASIC A+ numbers its keywords, not as Atari BASIC does, so "
        "listed as Atari BASIC or Turbo-BASIC XL it would show wrong keywords.");
    const BasicListing asked = list_basic_program(saved, BasicDialect::atari);
    EXPECT_EQ(as_text(asked.listing), as_text(listing({"10 PRINT A"})));
    EXPECT_FALSE(asked.certain);
    EXPECT_EQ(asked.reason.find("As asked: the SAVE command"), 0U) << asked.reason;
}

TEST(BasicListing, TurboIndentsItsBlocks)
{
    const std::vector<BasicLine> lines = {
        {10, {{proc, {variable(0)}}}},
        {20, {{for_, joined({{variable(1), assign}, integer(1), {to}, integer(3)})}}},
        {25, {{if_, joined({{variable(1), then}, integer(20)})}}},
        {30, {{if_, {variable(1)}}}},
        {40, {{repeat, {}}, {until, {variable(1)}}}},
        {50, {{else_, {}}}},
        {60, {{while_, {variable(1)}}}},
        {70, {{do_, {}}}},
        {80, {{loop, {}}}},
        {90, {{wend, {}}}},
        {100, {{endif, {}}, {print, {}}}},
        {110, {{next, {variable(1)}}}},
        {120, {{endproc, {}}}},
        {130, {{endproc, {}}}},
        {140, {{repeat, {}}}},
        {150, {{print, {}}}},
        {160, {{until, {variable(1)}}}},
    };
    expect_listing(saved_program({"P", "I"}, lines),
        {"10 PROC P", "20   FOR I=1 TO 3", "25     IF I THEN 20", "30     IF I", "40       REPEAT :UNTIL I",
            "50     ELSE ", "60       WHILE I", "70         DO ", "80         LOOP ", "90       WEND ",
            "100     ENDIF :PRINT ", "110   NEXT I", "120 ENDPROC ", "130 ENDPROC ", "140 REPEAT ", "150   PRINT ",
            "160 UNTIL I"},
        "Turbo-BASIC XL");
}

// Turbo-BASIC XL's LIST counts the open blocks statement by statement and never below 0, so a line
// that closes more blocks than are open and then opens one leaves that one open: the lines after
// it are indented a level. Each case is a line's statements after one that opens a block, then a
// PRINT: the two lines' indentation.
TEST(BasicListing, TurboCountsBlocksStatementByStatementNeverBelowZero)
{
    struct DepthCase {
        const char* name;
        std::vector<Statement> statements;
        const char* listed; // line 20, then line 30
    };
    const Statement for_i = {for_, joined({{variable(0), assign}, integer(1), {to}, integer(2)})};
    const Statement next_i = {next, {variable(0)}};
    const std::vector<DepthCase> cases = {
        {"closes two of one and opens one", {next_i, next_i, for_i}, "20 NEXT I:NEXT I:FOR I=1 TO 2|30   PRINT "},
        {"closes three of one and opens two", {{endif, {}}, {wend, {}}, {loop, {}}, {repeat, {}}, {do_, {}}},
            "20 ENDIF :WEND :LOOP :REPEAT :DO |30     PRINT "},
        {"closes one of one and opens one", {next_i, for_i}, "20 NEXT I:FOR I=1 TO 2|30   PRINT "},
        {"opens one and closes two", {for_i, next_i, next_i}, "20   FOR I=1 TO 2:NEXT I:NEXT I|30 PRINT "},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteVector saved = saved_program({"I"}, {{10, {for_i}}, {20, c.statements}, {30, {{print, {}}}}});
        std::string listed = as_text(list_basic_program(saved, BasicDialect::turbo).listing);
        std::replace(listed.begin(), listed.end(), '\x9B', '|');
        EXPECT_EQ(listed, std::string("10 FOR I=1 TO 2|") + c.listed + '|');
    }
}

TEST(BasicListing, TurboIndentsAtMost32Levels)
{
    std::vector<BasicLine> lines;
    std::vector<std::string> expected;
    for (unsigned line = 1; line <= 40; ++line) {
        lines.push_back({line, {{repeat, {}}}});
        expected.push_back(std::to_string(line).append(1 + 2 * std::min(line - 1, 32U), ' ').append("REPEAT "));
    }
    expect_listing(saved_program({}, lines), expected, "Turbo-BASIC XL");
}

// The damaged cases: a well-formed program, changed as a protection or a cut-short copy would.
struct DamageCase {
    const char* name;
    std::function<void(ByteVector&, std::size_t statements)> damage;
    std::vector<std::string> listed;
    long line; // of the problem reported first
    const char* problem; // words in its text
};

TEST(BasicListing, DamagedFilesListWhatCanBeListedAndSayWhatIsWrong)
{
    // 10 PRINT A, 20 PRINT B$ and 30 END take 7, 7 and 6 bytes.
    const ByteVector good = saved_program(
        {"A", "B$"}, {{10, {{print, {variable(0)}}}}, {20, {{print, {variable(1)}}}}, {30, {{end, {}}}}});
    const std::vector<std::string> all = {"10 PRINT A", "20 PRINT B$", "30 END "};
    const std::vector<DamageCase> cases = {
        {"too short", [](ByteVector& b, std::size_t) { b.resize(10); }, {}, -1, "too short"},
        {"first word", [](ByteVector& b, std::size_t) { b[0] = 1; }, all, -1, "does not start with 0"},
        {"cut short", [](ByteVector& b, std::size_t s) { b.resize(s + 10); }, {"10 PRINT A", "20 "}, -1,
            "outside the file"},
        {"trailing bytes",
            [](ByteVector& b, std::size_t) {
                b.insert(b.end(), {1, 2, 3});
            },
            all, -1, "3 bytes after"},
        {"line length 0", [](ByteVector& b, std::size_t s) { b[s + 9] = 0; }, {"10 PRINT A"}, 20, "length is 0"},
        {"line length 1", [](ByteVector& b, std::size_t s) { b[s + 9] = 1; }, {"10 PRINT A"}, 20, "length is 1"},
        {"line length 2", [](ByteVector& b, std::size_t s) { b[s + 9] = 2; }, {"10 PRINT A"}, 20, "length is 2"},
        {"the table ends inside a line",
            [](ByteVector& b, std::size_t s) {
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(s + 20), {40, 0});
                b[10] = static_cast<unsigned char>(b[10] + 2);
                b[12] = static_cast<unsigned char>(b[12] + 2);
            },
            all, -1, "ends inside a line"},
        {"header out of order", [](ByteVector& b, std::size_t) { b[6] = 0; }, all, -1, "out of order"},
        {"line number past 32767", [](ByteVector& b, std::size_t s) { b[s + 8] = 0x80; }, {"10 PRINT A"}, 32788,
            "past 32767"},
        {"line past the table", [](ByteVector& b, std::size_t s) { b[s + 16] = 200; }, all, 30, "past the end"},
        {"offset does not advance", [](ByteVector& b, std::size_t s) { b[s + 10] = 3; },
            {"10 PRINT A", "20 ", "30 END "}, 20, "does not advance"},
        {"offset past the line", [](ByteVector& b, std::size_t s) { b[s + 10] = 9; }, all, 20,
            "past the end of its line"},
        {"names scrambled", [](ByteVector& b, std::size_t) { std::fill(b.begin() + 14, b.begin() + 17, 0x9B); },
            {"10 PRINT V0", "20 PRINT V1$", "30 END "}, -1, "3 variable names"},
        {"names missing", [](ByteVector& b, std::size_t) { b[4] = b[2]; }, {"10 PRINT V0", "20 PRINT V1$", "30 END "},
            -1, "2 variable names"},
        {"a name starting with a digit", [](ByteVector& b, std::size_t) { b[14] = '1' | 0x80; },
            {"10 PRINT V0", "20 PRINT B$", "30 END "}, -1, "1 variable names"},
        {"variable one past the tables", [](ByteVector& b, std::size_t s) { b[s + 5] = 0x82; },
            {"10 PRINT V2", "20 PRINT B$", "30 END "}, 10, "variable 2 is not"},
        {"variable past the tables", [](ByteVector& b, std::size_t s) { b[s + 5] = 0x85; },
            {"10 PRINT V5", "20 PRINT B$", "30 END "}, 10, "variable 5"},
        {"unknown operator", [](ByteVector& b, std::size_t s) { b[s + 5] = 0x10; },
            {"10 PRINT [token 16]", "20 PRINT B$", "30 END "}, 10,
            "operator or function number 16 is neither Atari BASIC's nor Turbo-BASIC XL's"},
        {"unknown statement", [](ByteVector& b, std::size_t s) { b[s + 18] = 120; },
            {"10 PRINT A", "20 PRINT B$", "30 [statement 120] "}, 30,
            "keyword number 120 is neither Atari BASIC's nor Turbo-BASIC XL's"},
        {"number cut short", [](ByteVector& b, std::size_t s) { b[s + 5] = 0x0E; },
            {"10 PRINT ", "20 PRINT B$", "30 END "}, 10, "numeric constant"},
        {"string cut short", [](ByteVector& b, std::size_t s) { b[s + 12] = 0x0F; },
            {"10 PRINT A", "20 PRINT \"\"", "30 END "}, 20, "string constant"},
        {"string cut before its length", [](ByteVector& b, std::size_t s) { b[s + 19] = 0x0F; },
            {"10 PRINT A", "20 PRINT B$", "30 END \"\""}, 30, "string constant"},
    };
    const auto statements = static_cast<std::size_t>(14 + (good[8] | good[9] << 8) - (good[2] | good[3] << 8));
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVector damaged = good;
        c.damage(damaged, statements);
        const BasicListing listed = list_basic_program(damaged);
        EXPECT_EQ(as_text(listed.listing), as_text(listing(c.listed)));
        ASSERT_FALSE(listed.problems.empty());
        EXPECT_EQ(listed.problems[0].line, c.line);
        EXPECT_NE(listed.problems[0].text.find(c.problem), std::string::npos) << listed.problems[0].text;
    }
}

TEST(BasicListing, TheSamplesForThePageList)
{
    for (const BasicSample& sample : basic_samples()) {
        SCOPED_TRACE(sample.name);
        const BasicListing listed = list_basic_program(sample.saved);
        EXPECT_EQ(as_text(listed.listing), as_text(listing(sample.listed)));
        EXPECT_EQ(dialect_name(listed.dialect), sample.dialect);
        EXPECT_EQ(listed.problems.size(), sample.name == "DAMAGED" ? 1U : 0U);
    }
}

TEST(BasicListing, LooksLikeSavedBasicOnlyForASavedProgramsHeader)
{
    const ByteVector saved = saved_program({"A"}, {{10, {{print, {variable(0)}}}}});
    EXPECT_TRUE(looks_like_saved_basic(saved));
    EXPECT_FALSE(looks_like_saved_basic(listing({"10 PRINT A"})));
    EXPECT_FALSE(looks_like_saved_basic({}));
    EXPECT_FALSE(looks_like_saved_basic(ByteVector(saved.begin(), saved.end() - 1)));
    EXPECT_TRUE(looks_like_saved_basic(saved_program({}, {})));
    EXPECT_TRUE(looks_like_saved_basic(saved_program({}, {{10, {{print, {}}}}})));
}

// Each changes one thing of "10 PRINT A$" that LOAD would not take; its header is 0, 256, 258, 259,
// 267, 274, 285: the name "A$" and its 0, one value entry, a 7-byte line and the direct-mode line
// SAVE "D:X" of 11 bytes.
TEST(BasicListing, LooksLikeSavedBasicOnlyWhenTheTablesAreLaidOutAsLoadTakesThem)
{
    const ByteVector saved = saved_program({"A$"}, {{10, {{print, {variable(0)}}}}});
    ASSERT_TRUE(looks_like_saved_basic(saved));
    struct HeaderCase {
        const char* name;
        std::size_t at;
        unsigned char value;
    };
    const std::vector<HeaderCase> cases = {
        {"LOMEM's offset not 0", 1, 1},
        {"the name table starting after its end", 3, 2},
        {"the name table ending before it starts", 5, 0},
        {"the value table not right after the name table's 0", 6, 4},
        {"a value entry not of 8 bytes", 8, 10},
        {"the direct-mode line before the statement table", 10, 10},
        {"the end before the direct-mode line", 12, 17},
        {"a name not ending with bit 7 set", 15, '$'},
        {"the names' end two bytes early", 4, 0},
        {"a first line past 32767", 26, 0x80},
        {"a first line longer than the table", 27, 8},
        {"a first statement ending before its token", 28, 4},
        {"a first statement longer than its line", 28, 8},
        {"the direct-mode line below 32768", 33, 0x7F},
        {"the direct-mode line shorter than the rest", 34, 10},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVector changed = saved;
        changed[c.at] = c.value;
        EXPECT_FALSE(looks_like_saved_basic(changed));
    }
}

// What LOAD takes although SAVE writes it otherwise, each in a program of "10 PRINT A$" (see
// above): Atari BASIC revision B moves a program up 16 bytes on every LOAD, so that its name table
// is at 272 and up and the file is as long as the header says; a direct-mode line numbered above
// 32768; and the names' end as protections leave it. Each lists as LIST prints it, with no problem,
// and its reason says what was forgiven.
TEST(BasicListing, WhatLoadTakesIsListedAndSaidInTheReason)
{
    const std::vector<BasicLine> lines = {{10, {{print, {variable(0)}}}}};
    const auto changed = [&](std::size_t at, unsigned char value) {
        ByteVector saved = saved_program({"A$"}, lines);
        saved[at] = value;
        return saved;
    };
    const std::string revision_b
        = " bytes higher in memory than usual, as Atari BASIC revision B moves a program 16 bytes up each time it "
          "loads it";
    struct LoadCase {
        const char* name;
        ByteVector saved;
        std::string forgiven;
    };
    const std::vector<LoadCase> cases = {
        {"a revision B save", saved_program({"A$"}, lines, {0x110}), "its header places it 16" + revision_b},
        {"twenty LOADs by revision B", saved_program({"A$"}, lines, {0x240}), "its header places it 320" + revision_b},
        {"a base not a step of 16", saved_program({"A$"}, lines, {0x108}),
            "its header places it 8 bytes higher in memory than usual"},
        {"a base below 256", saved_program({"A$"}, lines, {0xF0}),
            "its header places it 16 bytes lower in memory than usual"},
        {"a direct-mode line 32800", saved_program({"A$"}, lines, {0x100, 32800}),
            "the command that saved it is numbered 32800 instead of 32768"},
        {"both", saved_program({"A$"}, lines, {0x120, 65535}),
            "its header places it 32" + revision_b
                + " and the command that saved it is numbered 65535 instead of 32768"},
        {"the names' 0 overwritten", changed(16, 0x9B), "the 0 byte that ends its variable names was overwritten"},
        {"the names cut short by a byte", changed(4, 1), "its header ends the variable names a byte early"},
        {"the names a byte long", changed(4, 3), "its header ends the variable names a byte late"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(looks_like_saved_basic(c.saved));
        const BasicListing listed = list_basic_program(c.saved);
        EXPECT_EQ(as_text(listed.listing), as_text(listing({"10 PRINT A$"})));
        EXPECT_TRUE(listed.problems.empty()) << listed.problems[0].text;
        const std::string said = " It loads although " + c.forgiven + '.';
        EXPECT_TRUE(listed.reason.ends_with(said)) << listed.reason;
    }
    const ByteVector revision_b_save = saved_program({"A$"}, lines, {0x110});
    EXPECT_FALSE(looks_like_saved_basic(ByteVector(revision_b_save.begin(), revision_b_save.end() - 1)));
    EXPECT_EQ(list_basic_program(saved_program({"A$"}, lines)).reason.find("It loads although"), std::string::npos);
}

// The SAVEd programs on the real disks. SOURCES.md gives UTILA.SYS and GO as Turbo-BASIC XL, but
// they are BASIC A+'s: UTILA.SYS says so in its first line, and listed with Turbo-BASIC XL's
// tokens its POKE 53774,PEEK(16)-128 reads RESTORE 53774,CLOGSTR$16<=/128. UTILF.SYS, which an
// independent lister refuses, is Atari BASIC's, as its first line says.
class RealPrograms : public testing::TestWithParam<std::string> {};

TEST_P(RealPrograms, ListAsTheirDialect)
{
    struct Expected {
        BasicDialect dialect;
        const char* first_line; // "" where not checked
    };
    const std::map<std::string, Expected> expected = {
        {"UTILA.SYS", {BasicDialect::decide, "1 REM UTILF.SYS  (BASIC A+ VERSION)  REV. 3 FEB. 1983"}},
        {"GO", {BasicDialect::decide, ""}},
        {"UTILF.SYS", {BasicDialect::atari, "1 REM UTILF.SYS  (Atari BASIC version)  Rev. 3 Feb. 1983"}},
    };
    RealDiskFiles disk = real_disk_files(GetParam());
    std::vector<RealFile>& files = disk.files;
    std::erase_if(files, [](const RealFile& file) { return file.kind != "saved"; });
    if (files.empty()) {
        GTEST_SKIP() << disk.why_not;
    }
    for (const RealFile& file : files) {
        SCOPED_TRACE(file.path);
        const auto named = expected.find(file.path);
        const Expected want = named != expected.end() ? named->second : Expected{BasicDialect::atari, ""};
        const BasicListing listed = list_basic_program(file.bytes);
        EXPECT_EQ(dialect_name(listed.dialect), dialect_name(want.dialect));
        EXPECT_TRUE(listed.problems.empty()) << listed.problems[0].text;
        if (want.dialect == BasicDialect::decide) {
            EXPECT_EQ(listed.may_be, std::vector<std::string>{"BASIC A+"});
            EXPECT_TRUE(listed.listing.empty());
        } else {
            EXPECT_FALSE(listed.listing.empty());
            EXPECT_EQ(listed.may_be, (std::vector<std::string>{"Atari BASIC", "Turbo-BASIC XL"}));
        }
        if (*want.first_line != '\0') {
            const std::string first = as_text(list_basic_program(file.bytes, BasicDialect::turbo).listing);
            EXPECT_EQ(first.substr(0, first.find('\x9B')), want.first_line);
        }
    }
}

// 03 has BWDFUNCT.BAS, 05 ten Atari BASIC programs, 12 the BASIC A+ ones and UTILF.SYS.
INSTANTIATE_TEST_SUITE_P(Corpus, RealPrograms, testing::Values("03", "05", "12"));

} // namespace
} // namespace harlune::test
