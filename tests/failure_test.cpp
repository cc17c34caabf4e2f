// How the program reports failures of its standard streams, and what it does not treat as one.

#include "child.hpp"
#include "oracles.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using harlune::test::exited_with;
using harlune::test::Fd;
using harlune::test::message;
using harlune::test::run;

struct Signals : harlune::test::PosixProgram {
    Signals() : PosixProgram("Windows has no SIGPIPE") {}
};
struct ClosedInput : harlune::test::PosixProgram {
    ClosedInput() : PosixProgram("with standard input closed, Wine's own services keep the output open") {}
};

struct OneWrite : harlune::test::PosixProgram {
    OneWrite() : PosixProgram("Windows has no Unix domain sockets for standard streams") {}
};

struct FailureCase {
    const char* name;
    harlune::test::Options options;
    std::string input;
    std::string expected_err;
};

// On every platform, with the reason that its C runtime gives.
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

// Each line on standard error goes out in one write, so that the lines of programs that share it
// never interleave: into a datagram socket, each write is one message. The note for a typed name
// comes before the input ends, at a Ctrl-D typed first.
TEST_F(OneWrite, EachLineOnStandardErrorIsOneMessage)
{
    const Fd terminal(::posix_openpt(O_RDWR | O_NOCTTY));
    ASSERT_GE(terminal.get(), 0) << std::strerror(errno);
    ASSERT_EQ(::grantpt(terminal.get()), 0) << std::strerror(errno);
    ASSERT_EQ(::unlockpt(terminal.get()), 0) << std::strerror(errno);
    const Fd typed(::open(::ptsname(terminal.get()), O_RDWR | O_NOCTTY));
    ASSERT_GE(typed.get(), 0) << std::strerror(errno);
    ASSERT_EQ(::write(terminal.get(), "\x04", 1), 1);
    struct LineCase {
        const char* name;
        harlune::test::Options options;
        std::string input;
        std::string line;
        int status;
    };
    const LineCase cases[] = {
        {"the note for a typed name", {.args = {"GAME.LST"}, .in = harlune::test::given(typed.get())}, "",
            harlune::test::typed_name_note(), 0},
        {"a write error", {.out = harlune::test::closed()}, "A\x9b", message("write error", EBADF), 1},
    };
    for (const LineCase& c : cases) {
        std::array<int, 2> ends{};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends.data()), 0) << std::strerror(errno);
        const Fd receiver(ends[0]);
        Fd sender(ends[1]);
        harlune::test::Options options = c.options;
        options.err = harlune::test::given(sender.get());
        const auto result = run(c.input, options);
        sender.reset();
        std::vector<std::string> messages;
        std::array<char, 4096> buffer{};
        for (ssize_t got = 0; (got = ::recv(receiver.get(), buffer.data(), buffer.size(), MSG_DONTWAIT)) >= 0;) {
            messages.emplace_back(buffer.data(), static_cast<std::size_t>(got));
        }
        EXPECT_EQ(messages, std::vector<std::string>{c.line}) << c.name;
        EXPECT_TRUE(exited_with(result, c.status)) << c.name << ": status " << result.status;
    }
}

TEST_F(Signals, BrokenPipeEndsTheProgramBySigpipe)
{
    const Fd broken = harlune::test::broken_pipe();
    const auto result = run("A\x9b", {.out = harlune::test::given(broken.get())});
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGPIPE) << "status " << result.status;
    EXPECT_EQ(result.err, "");
}

} // namespace
