#pragma once

// A few whole SAVEd programs with the listings that LIST writes for them: checked by the unit
// tests, and written out by basic_samples for the page's tests and the fuzzer's seed corpus.

#include "basic_program.hpp"

#include <string>
#include <vector>

namespace harlune::test {

struct BasicSample {
    std::string name; // the .BAS file's name, without the extension
    ByteVector saved;
    std::vector<std::string> listed;
    const char* dialect;
};

inline std::vector<BasicSample> basic_samples()
{
    // The tokens that the samples use, as a table.
    // NOLINTBEGIN(readability-isolate-declaration)
    constexpr unsigned char rem = 0, for_ = 8, next = 9, goto_ = 10, print = 32, proc = 79, exec = 80, endproc = 81,
                            repeat = 60, until = 61;
    constexpr unsigned char assign = 0x2D, to = 0x19, semicolon = 0x15, equal = 0x22, plus = 0x25;
    // NOLINTEND(readability-isolate-declaration)
    const std::vector<BasicLine> hello = {
        {10, {{rem, text("HELLO")}}},
        {20, {{print, string(text("HELLO, WORLD"))}}},
        {30,
            {{for_, joined({{variable(0), assign}, integer(1), {to}, integer(10)})}, {print, {variable(0), semicolon}},
                {next, {variable(0)}}}},
        {40, {{goto_, integer(20)}}},
    };
    const std::vector<BasicLine> turbo = {
        {10, {{exec, {variable(0)}}}},
        {20, {{proc, {variable(0)}}}},
        {30, {{repeat, {}}}},
        {40, {{6 + 48, joined({{variable(1), assign, variable(1), plus}, integer(1)})}}},
        {50, {{until, joined({{variable(1), equal}, {0x0D, 0x40, 0x16, 0, 0, 0, 0}})}}},
        {60, {{endproc, {}}}},
    };
    ByteVector damaged = saved_program({"I"}, hello);
    damaged[14 + 2 + 8 + 11 + 2] = 0; // after the header, the tables and line 10: line 20's length
    return {
        {"HELLO", saved_program({"I"}, hello),
            {"10 REM HELLO", "20 PRINT \"HELLO, WORLD\"", "30 FOR I=1 TO 10:PRINT I;:NEXT I", "40 GOTO 20"},
            "Atari BASIC"},
        {"TURBO", saved_program({"COUNT", "N"}, turbo),
            {"10 EXEC COUNT", "20 PROC COUNT", "30   REPEAT ", "40     N=N+1", "50   UNTIL N=$10", "60 ENDPROC "},
            "Turbo-BASIC XL"},
        {"DAMAGED", damaged, {"10 REM HELLO"}, "Atari BASIC"},
    };
}

} // namespace harlune::test
