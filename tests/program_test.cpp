// Byte-exact behaviour of the built program, fed through its standard input.

#include "child.hpp"
#include "oracles.hpp"
#include "temporary_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using harlune::test::exited_with;
using harlune::test::run;

std::string all_byte_values()
{
    std::string text;
    for (int value = 0; value < 256; ++value) {
        text.push_back(static_cast<char>(value));
    }
    return text;
}

// All 256 values in order, but 9 at position 127 and 10 at position 155.
std::string all_byte_values_converted()
{
    const std::string text = all_byte_values();
    return text.substr(0, 127) + '\t' + text.substr(128, 155 - 128) + '\n' + text.substr(156);
}

struct Case {
    const char* name;
    std::string input;
    std::string expected;
    std::vector<std::string> args;
};

std::vector<Case> cases()
{
    using namespace std::string_literals;
    return {
        {"empty", "", "", {}},
        {"end of line and tab", "\x9b\x7f", "\n\t", {}},
        {"two lines",
            "10 PRINT\x9b"
            "20 END\x9b",
            "10 PRINT\n20 END\n", {}},
        {"all byte values", all_byte_values(), all_byte_values_converted(), {}},
        {"ASCII controls unchanged",
            "A\r\nB\tC\x1a"
            "D\r"s,
            "A\r\nB\tC\x1a"
            "D\r"s,
            {}},
        {"0 and 255 do not end the input", "\xff\x9b\0\x7f"s, "\xff\n\0\t"s, {}},
        {"no line end added", "READY", "READY", {}},
        {"arguments ignored", "A\x9b", "A\n", {"-h", "--version", "GAME.LST", "-"}},
    };
}

TEST(Program, ConvertsBytesExactly)
{
    for (const Case& c : cases()) {
        const auto result = run(c.input, {.args = c.args});
        EXPECT_EQ(result.out, c.expected) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_TRUE(exited_with(result, 0)) << c.name << ": status " << result.status;
    }
}

TEST(Program, SecondPassChangesNothing)
{
    const auto first = run(all_byte_values());
    ASSERT_EQ(first.out, all_byte_values_converted());
    const auto second = run(first.out);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(second.out.find_first_of("\x7f\x9b"), std::string::npos);
}

// Into a pipe and into a file, since the program picks its block size by where its output goes.
TEST(Program, LargeRandomInputInOddChunks)
{
    std::mt19937 random(155127);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string input(6 * 1024 * 1024 + 17, '\0');
    std::generate(input.begin(), input.end(), [&] { return static_cast<char>(byte(random)); });
    const std::string expected = harlune::test::converted(input);
    const std::vector<std::size_t> chunks{1, 7, 4093, 65537, 131071, 131073, 262147, 3};

    const auto piped = run(input, {.chunks = chunks});
    EXPECT_TRUE(exited_with(piped, 0)) << "status " << piped.status;
    EXPECT_TRUE(harlune::test::same_bytes(piped.out, expected)) << "into a pipe";

    const harlune::test::Fd file = harlune::test::file_with("");
    const auto filed = run(input, {.out = harlune::test::given(file.get()), .chunks = chunks});
    EXPECT_TRUE(exited_with(filed, 0)) << "status " << filed.status;
    EXPECT_TRUE(harlune::test::same_bytes(harlune::test::contents(file), expected)) << "into a file";
}

struct Terminal : harlune::test::PosixProgram {
    Terminal() : PosixProgram("a Windows console is no pseudo-terminal") {}
};

// Someone who types harlune GAME.LST is told that the file is not read, before typing anything,
// then the program reads what is typed, as always. With no arguments, or with input from
// anything but a terminal, it says nothing.
TEST_F(Terminal, ArgumentsTypedAtATerminalAreAnsweredWithOneLine)
{
    const std::string note = harlune::test::typed_name_note();
    for (const auto& [args, expected_err] :
        {std::pair<std::vector<std::string>, std::string>{{"GAME.LST"}, note}, {{}, ""}}) {
        const harlune::test::Fd terminal(::posix_openpt(O_RDWR | O_NOCTTY));
        ASSERT_GE(terminal.get(), 0) << std::strerror(errno);
        ASSERT_EQ(::grantpt(terminal.get()), 0) << std::strerror(errno);
        ASSERT_EQ(::unlockpt(terminal.get()), 0) << std::strerror(errno);
        const harlune::test::Fd typed(::open(::ptsname(terminal.get()), O_RDWR | O_NOCTTY));
        ASSERT_GE(typed.get(), 0) << std::strerror(errno);
        const harlune::test::Options options{.args = args, .in = harlune::test::given(typed.get())};
        harlune::test::Child child = harlune::test::spawn(options);
        std::string err_before_typing;
        while (err_before_typing.size() < expected_err.size()) {
            pollfd ready{child.err.get(), POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "no line on standard error before anything is typed";
            std::array<char, 256> buffer{};
            const ssize_t got = ::read(child.err.get(), buffer.data(), buffer.size());
            ASSERT_GT(got, 0);
            err_before_typing.append(buffer.data(), static_cast<std::size_t>(got));
        }
        // A line, then Ctrl-D at the start of the next, which ends the input.
        const std::string keys = "10 PRINT\n\x04";
        ASSERT_EQ(::write(terminal.get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        const auto result = harlune::test::finish(child, "", options);
        EXPECT_EQ(err_before_typing + result.err, expected_err);
        EXPECT_EQ(result.out, "10 PRINT\n");
        EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
    }
}

// On every platform: NUL on Windows, like /dev/null, is a character device, neither a terminal
// nor a file that the output could overwrite.
TEST(Program, NullDeviceBothWaysIsNoTerminalAndNoSameFile)
{
    const harlune::test::Fd in(::open("/dev/null", O_RDONLY));
    const harlune::test::Fd out(::open("/dev/null", O_WRONLY));
    ASSERT_TRUE(in.get() >= 0 && out.get() >= 0) << std::strerror(errno);
    const auto result
        = run("", {.args = {"GAME.LST"}, .in = harlune::test::given(in.get()), .out = harlune::test::given(out.get())});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

// What one read returns is written before the program waits for more input.
TEST(Program, PassesEachLineOnWithoutWaitingForMore)
{
    harlune::test::Child child = harlune::test::spawn({});
    const std::string line = "10 PRINT \"READY\"\x9b";
    ASSERT_EQ(::write(child.in.get(), line.data(), line.size()), static_cast<ssize_t>(line.size()));

    std::string out;
    while (out.size() < line.size()) {
        pollfd ready{child.out.get(), POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "no output while the input stays open";
        std::array<char, 64> buffer{};
        const ssize_t got = ::read(child.out.get(), buffer.data(), buffer.size());
        ASSERT_GT(got, 0);
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
    EXPECT_EQ(out, "10 PRINT \"READY\"\n");

    const auto result = harlune::test::finish(child, "", {});
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

} // namespace
