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
using Failure = harlune::test::PosixProgram;
using NonBlocking = harlune::test::PosixProgram;
using Memory = harlune::test::PosixProgram;

struct FailureCase {
    const char* name;
    harlune::test::Options options;
    std::string input;
    std::string expected_err;
};

TEST_F(Failure, IsReportedWithTheSystemsReasonAndStatusOne)
{
    const Fd directory(::open(".", O_RDONLY));
    const Fd broken = harlune::test::broken_pipe();
    const FailureCase failures[] = {
        {"standard input is a directory", {.in = harlune::test::given(directory.get())}, "",
            message("read error", EISDIR)},
        {"standard input closed", {.in = harlune::test::closed()}, "", message("read error", EBADF)},
        {"standard output closed", {.out = harlune::test::closed()}, "A\x9b", message("write error", EBADF)},
        {"broken pipe, SIGPIPE ignored", {.out = harlune::test::given(broken.get()), .ignore_sigpipe = true}, "A\x9b",
            message("write error", EPIPE)},
    };
    for (const FailureCase& f : failures) {
        const auto result = run(f.input, f.options);
        EXPECT_EQ(result.err, f.expected_err) << f.name;
        EXPECT_TRUE(exited_with(result, 1)) << f.name << ": status " << result.status;
    }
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

TEST_F(Failure, ClosedOutputWithNothingToWriteIsNoError)
{
    const auto result = run("", {.out = harlune::test::closed()});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

TEST_F(Failure, BrokenPipeEndsTheProgramBySigpipe)
{
    const Fd broken = harlune::test::broken_pipe();
    const auto result = run("A\x9b", {.out = harlune::test::given(broken.get())});
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGPIPE) << "status " << result.status;
    EXPECT_EQ(result.err, "");
}

TEST_F(NonBlocking, InputFromASlowWriterIsWaitedFor)
{
    std::string input;
    for (int line = 0; line < 400; ++line) {
        input += std::to_string(line) + " PRINT \"NON-BLOCKING\"\x9b";
    }
    const auto result = run(input, {.in = harlune::test::nonblocking_pipe(), .chunks = {509}, .feed_pause = 1ms});
    EXPECT_EQ(result.out.size(), input.size());
    EXPECT_EQ(result.out.find('\x9b'), std::string::npos);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

TEST_F(NonBlocking, OutputToASlowReaderIsWaitedFor)
{
    const std::string input(4 * 1024 * 1024, '\x9b');
    const Fd file = harlune::test::file_with(input);
    const auto result = run(
        "", {.in = harlune::test::given(file.get()), .out = harlune::test::nonblocking_pipe(), .drain_pause = 1ms});
    EXPECT_EQ(result.out, std::string(input.size(), '\n'));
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
        {.out = harlune::test::given(sink.get()), .before_end_of_input = [&peak](pid_t pid) { peak = peak_kib(pid); }});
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
