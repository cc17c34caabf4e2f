// The Windows build's paths that only faults injected under Wine reach, through the exe's test
// variant (fault_windows.cpp).

#include "child.hpp"
#include "oracles.hpp"
#include "temporary_files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using harlune::test::converted;
using harlune::test::exited_with;
using harlune::test::Fd;
using harlune::test::given;
using harlune::test::listing;
using harlune::test::message;
using harlune::test::same_bytes;
using WindowsFaults = harlune::test::WindowsFaultInjection;

struct PointerCase {
    const char* name;
    const char* fault;
    off_t output_offset;
};

// Standard input and output on one file, the input at its start, are refused wherever the test
// cannot read what it needs, rather than passed as safe. With both at the start (harlune < f
// 1<> f, which converts in place) the pointers are read, the output's is moved, the input's read
// again and the output's put back. With the output ahead, a size taken for 0 would leave no input
// to harm.
TEST_F(WindowsFaults, SameFileIsRefusedWhereAPointerOrTheSizeCannotBeRead)
{
    const std::string content = listing(300 * 1024);
    const PointerCase cases[] = {
        {"the size cannot be read", "HARLUNE_FAULT_GETFILESIZE=fail", 5},
        {"the input's pointer cannot be read", "HARLUNE_FAULT_SETFILEPOINTER=fail@1", 0},
        {"the output's pointer cannot be read", "HARLUNE_FAULT_SETFILEPOINTER=fail@2", 0},
        {"the output's pointer cannot be moved", "HARLUNE_FAULT_SETFILEPOINTER=fail@3", 0},
        {"the input's pointer cannot be read after the move", "HARLUNE_FAULT_SETFILEPOINTER=fail@4", 0},
        {"the output's pointer cannot be put back", "HARLUNE_FAULT_SETFILEPOINTER=fail@5", 0},
    };
    for (const PointerCase& c : cases) {
        const harlune::test::NamedFile file(content);
        const Fd input = file.open(O_RDONLY);
        const Fd output = file.open(O_RDWR);
        ::lseek(output.get(), c.output_offset, SEEK_SET);
        const auto result
            = harlune::test::run("", {.in = given(input.get()), .out = given(output.get()), .faults = {c.fault}});
        EXPECT_EQ(result.err, message("input file is output file", 0)) << c.name;
        EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
        EXPECT_TRUE(same_bytes(file.contents(), content)) << c.name;
    }
}

// Without FileIdInfo, as before Windows 8, a file is known by its volume and its 64-bit index.
// The output, another file, is written at its end, ahead of the input: the same file would be
// refused.
TEST_F(WindowsFaults, FileIndexesThatDifferOnlyInTheHighHalfAreTwoFiles)
{
    const std::string content = listing(300 * 1024);
    const harlune::test::NamedFile from(content);
    for (const bool same : {false, true}) {
        const char* const name = same ? "the same index" : "indexes that differ in the high half";
        const harlune::test::NamedFile to("READY\n");
        const Fd input = from.open(O_RDONLY);
        const Fd output = to.open(O_WRONLY);
        ::lseek(output.get(), 0, SEEK_END);
        const auto result = harlune::test::run("",
            {.in = given(input.get()),
                .out = given(output.get()),
                .faults = {"HARLUNE_FAULT_FILEIDINFO=fail",
                    same ? "HARLUNE_FAULT_FILEINDEX=same" : "HARLUNE_FAULT_FILEINDEX=high-differs"}});
        EXPECT_EQ(result.err, same ? message("input file is output file", 0) : "") << name;
        EXPECT_TRUE(exited_with(result, same ? 1 : 0)) << name << ": status " << result.status;
        EXPECT_TRUE(same_bytes(to.contents(), same ? "READY\n" : "READY\n" + converted(content))) << name;
    }
}

struct OutputCase {
    const char* name;
    const char* fault;
    std::string input;
    std::string expected_err;
    int status;
};

// A write that takes nothing counts as a full device. Closed from the start, standard output is
// reported where something was to be written to it, and nothing else is.
TEST_F(WindowsFaults, AnOutputThatTakesNothingOrWasClosedFromTheStartIsReported)
{
    const OutputCase cases[] = {
        {"a write that takes nothing", "HARLUNE_FAULT_WRITE=zero", "A\x9b", message("write error", ENOSPC), 1},
        {"closed, with a line to write", "HARLUNE_FAULT_STDOUT=closed", "A\x9b", message("write error", EBADF), 1},
        {"closed, with nothing to write", "HARLUNE_FAULT_STDOUT=closed", "", "", 0},
    };
    for (const OutputCase& c : cases) {
        const auto result = harlune::test::run(c.input, {.faults = {c.fault}});
        EXPECT_EQ(result.err, c.expected_err) << c.name;
        EXPECT_TRUE(exited_with(result, c.status)) << c.name << ": status " << result.status;
        EXPECT_EQ(result.out, "") << c.name;
    }
}

// The note is for someone typing at the input's console; an output on a console is no sign of one.
TEST_F(WindowsFaults, TheNoteForATypedNameFollowsTheInputsConsole)
{
    for (const bool input_console : {true, false}) {
        const char* const name = input_console ? "the input a console" : "the output a console";
        harlune::test::Options options{.args = {"GAME.LST"}};
        (input_console ? options.faults : options.idle_faults)
            .emplace_back(input_console ? "HARLUNE_FAULT_CONSOLE=input" : "HARLUNE_FAULT_CONSOLE=output");
        const auto result = harlune::test::run("A\x9b", options);
        EXPECT_EQ(result.err, input_console ? harlune::test::typed_name_note() : "") << name;
        EXPECT_EQ(result.out, "A\n") << name;
        EXPECT_TRUE(exited_with(result, 0)) << name << ": status " << result.status;
    }
}

TEST_F(WindowsFaults, TheVariantRefusesWhatItCannotRead)
{
    for (const char* fault : {"HARLUNE_FAULT_READ=EIO", "HARLUNE_FAULT_CONSOLE=both",
             "HARLUNE_FAULT_SETFILEPOINTER=fail@x", "HARLUNE_FAULT_WRITE=zero@0"}) {
        const auto result = harlune::test::run("A\x9b", {.faults = {fault}});
        EXPECT_TRUE(exited_with(result, harlune::test::fault_library_refused)) << fault << ": status " << result.status;
        EXPECT_NE(result.err.find(fault), std::string::npos) << fault << ": " << result.err;
        EXPECT_EQ(result.out, "") << fault;
    }
}

} // namespace
