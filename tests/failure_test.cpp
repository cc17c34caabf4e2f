// How the program reports failures of its standard streams, and what it does not treat as one.

#include "child.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using harlune::test::exited_with;
using harlune::test::Fd;
using harlune::test::message;
using harlune::test::run;
using harlune::test::same_bytes;

struct Signals : harlune::test::PosixProgram {
    Signals() : PosixProgram("Windows has no SIGPIPE") {}
};
struct NonBlocking : harlune::test::PosixProgram {
    NonBlocking() : PosixProgram("Windows has no non-blocking standard streams") {}
};
struct Memory : harlune::test::PosixProgram {
    Memory() : PosixProgram("its memory is Wine's, and Windows has no /proc") {}
};
struct ClosedInput : harlune::test::PosixProgram {
    ClosedInput() : PosixProgram("with standard input closed, Wine's own services keep the output open") {}
};
struct SameFile : harlune::test::PosixProgram {
    SameFile() : PosixProgram("cmd refuses to open one file both ways (a sharing violation)") {}
};

struct FailureCase {
    const char* name;
    harlune::test::Options options;
    std::string input;
    std::string expected_err;
};

// On every platform, with the reason that its C runtime gives.
TEST(Failure, IsReportedWithTheSystemsReasonAndStatusOne)
{
    const Fd directory(::open(".", O_RDONLY));
    const int directory_error = harlune::test::program_is_windows() ? EINVAL : EISDIR;
    const FailureCase failures[] = {
        {"standard input is a directory", {.in = harlune::test::given(directory.get())}, "",
            message("read error", directory_error)},
        {"standard output closed", {.out = harlune::test::closed()}, "A\x9b", message("write error", EBADF)},
    };
    for (const FailureCase& f : failures) {
        const auto result = run(f.input, f.options);
        EXPECT_EQ(result.err, f.expected_err) << f.name;
        EXPECT_TRUE(exited_with(result, 1)) << f.name << ": status " << result.status;
    }
}

TEST_F(ClosedInput, IsAReadError)
{
    const auto result = run("", {.in = harlune::test::closed()});
    EXPECT_EQ(result.err, message("read error", EBADF));
    EXPECT_TRUE(exited_with(result, 1)) << "status " << result.status;
}

TEST_F(Signals, BrokenPipeWithSigpipeIgnoredIsAWriteError)
{
    const Fd broken = harlune::test::broken_pipe();
    const auto result = run("A\x9b", {.out = harlune::test::given(broken.get()), .ignore_sigpipe = true});
    EXPECT_EQ(result.err, message("write error", EPIPE));
    EXPECT_TRUE(exited_with(result, 1)) << "status " << result.status;
}

// On every platform.
TEST(WriteError, FullDeviceIsReported)
{
    const Fd full(::open("/dev/full", O_WRONLY));
    if (full.get() < 0) {
        GTEST_SKIP() << "no /dev/full here";
    }
    const auto result = run("A\x9b", {.out = harlune::test::given(full.get())});
    EXPECT_EQ(result.err, message("write error", ENOSPC));
    EXPECT_TRUE(exited_with(result, 1)) << "status " << result.status;
}

TEST(Failure, ClosedOutputWithNothingToWriteIsNoError)
{
    const auto result = run("", {.out = harlune::test::closed()});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

TEST_F(Signals, BrokenPipeEndsTheProgramBySigpipe)
{
    const Fd broken = harlune::test::broken_pipe();
    const auto result = run("A\x9b", {.out = harlune::test::given(broken.get())});
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGPIPE) << "status " << result.status;
    EXPECT_EQ(result.err, "");
}

// Standard input and output on one file, set up as a shell would.
struct SameFileCase {
    const char* name;
    int output_flags;
    bool shared; // 1>&0: the two streams share one open file description
    off_t output_offset;
};

TEST_F(SameFile, IsRefusedWhereOutputWouldOverwriteInput)
{
    const std::string content = "10 PRINT\x9b" + std::string(300 * 1024, '\x7f') + "20 END\x9b";
    const SameFileCase cases[] = {
        {"harlune < f >> f", O_WRONLY | O_APPEND, false, 0},
        {"harlune 0<> f 1>&0", O_RDWR, true, 0},
        {"output ahead of input", O_WRONLY, false, 5},
    };
    for (const SameFileCase& c : cases) {
        const harlune::test::NamedFile file(content);
        const Fd output = file.open(c.output_flags);
        const Fd input = c.shared ? Fd(::dup(output.get())) : file.open(O_RDONLY);
        ::lseek(output.get(), c.output_offset, SEEK_SET);
        const auto result
            = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
        EXPECT_EQ(result.err, message("input file is output file", 0)) << c.name;
        EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
        EXPECT_TRUE(same_bytes(file.contents(), content)) << c.name;
    }
}

// harlune < f 1<> f: two descriptions at the start of the file. Larger than a block, so that
// what is written never overtakes what is still to be read.
TEST_F(SameFile, ConvertsInPlaceExactly)
{
    const std::string content = harlune::test::listing(std::size_t{1} << 20);
    const harlune::test::NamedFile file(content);
    const Fd input = file.open(O_RDONLY);
    const Fd output = file.open(O_RDWR);
    const auto result = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
    EXPECT_TRUE(same_bytes(file.contents(), harlune::test::converted(content)));
}

// More than a pipe holds, so that the program must wait for input again and again, and its
// output must come before the input ends.
TEST_F(NonBlocking, InputFromASlowWriterIsWaitedFor)
{
    std::string input;
    for (int line = 0; input.size() < 1024 * 1024; ++line) {
        input += std::to_string(line) + " PRINT \"NON-BLOCKING\"\x9b";
    }
    std::size_t out_before_end = 0;
    const auto result = run(input,
        {.in = harlune::test::nonblocking_pipe(),
            .chunks = {4093, 509, 65537},
            .feed_pause = 1ms,
            .before_end_of_input = [&](pid_t, std::string_view out) { out_before_end = out.size(); }});
    EXPECT_EQ(result.out.size(), input.size());
    EXPECT_EQ(result.out.find('\x9b'), std::string::npos);
    EXPECT_GT(out_before_end, input.size() / 2);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

// Drained in odd sizes, so that a non-blocking write finds room for part of a block.
TEST_F(NonBlocking, OutputToASlowReaderIsWaitedFor)
{
    const std::string input(4 * 1024 * 1024, '\x9b');
    const Fd file = harlune::test::file_with(input);
    const auto result = run("",
        {.in = harlune::test::given(file.get()),
            .out = harlune::test::nonblocking_pipe(),
            .drain_size = 4093,
            .drain_pause = 1ms});
    EXPECT_TRUE(same_bytes(result.out, std::string(input.size(), '\n')));
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

long peak_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The peak is read from the running program once all its input has been written to it. Taken at
// its exit it would include the memory of the test process that it was forked from.
long peak_kib_after(std::size_t input_size)
{
    const Fd sink(::open("/dev/null", O_WRONLY));
    long peak = -1;
    const auto result = run(std::string(input_size, 'A'),
        {.out = harlune::test::given(sink.get()),
            .before_end_of_input = [&peak](pid_t pid, std::string_view) { peak = peak_kib(pid); }});
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
    return peak;
}

TEST_F(Memory, PeakStaysTheSameWhateverTheInputSize)
{
    if (::access("/proc/self/status", R_OK) != 0) {
        GTEST_SKIP() << "no /proc to read the peak resident size from";
    }
    const long small = peak_kib_after(1024 * 1024);
    const long large = peak_kib_after(256 * 1024 * 1024);
    ASSERT_GT(small, 0);
    EXPECT_LT(large - small, 256) << small << " KiB for 1 MiB, " << large << " KiB for 256 MiB";
}

} // namespace
