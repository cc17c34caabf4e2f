#pragma once

// Runs the built program as a child process with its standard streams set up by the test.

#include "fd.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace harlune::test {

// How one of the child's standard streams is set up.
struct Stream {
    enum class Kind { piped, closed, given };
    Kind kind = Kind::piped;
    int fd = -1; // for given: the test keeps ownership
    bool nonblocking = false; // for piped: the child's end is in O_NONBLOCK mode
};

inline Stream closed()
{
    return {Stream::Kind::closed};
}
inline Stream given(int fd)
{
    return {Stream::Kind::given, fd};
}
inline Stream nonblocking_pipe()
{
    return {Stream::Kind::piped, -1, true};
}

struct Options {
    std::vector<std::string> args;
    Stream in;
    Stream out;
    Stream err; // read into Result::err only where piped
    bool ignore_sigpipe = false;
    // Faults as NAME=VALUE, for the fault library preloaded into a POSIX program (fault.cpp), or
    // for a Windows program's test variant, which then runs instead (fault_windows.cpp). Each must
    // strike at least once, or the test fails.
    std::vector<std::string> faults;
    // Faults set up as those are, that must never strike: each shows that a call is not made.
    std::vector<std::string> idle_faults;
    std::vector<std::size_t> chunks{65536}; // sizes of the writes that feed the input, cycled
    std::chrono::milliseconds feed_pause{0}; // after each chunk written
    std::size_t drain_size = 65536; // the most that one read of the output takes
    std::chrono::milliseconds drain_pause{0}; // after each read of the output
    // Called once all the input is written, with the output so far.
    std::function<void(pid_t, std::string_view)> before_end_of_input;
};

struct Child {
    pid_t pid = -1;
    Fd in; // the test's end of a piped standard input
    Fd out; // the test's end of a piped standard output
    Fd err; // the test's end of a piped standard error
    std::string fault_log; // where the fault library logs the faults that struck
};

struct Result {
    std::string out;
    std::string err;
    int status = 0; // as from waitpid
    std::string faults_struck; // the fault library's log: a name a line
};

// The status with which the fault library stops a program whose faults it cannot read.
inline constexpr int fault_library_refused = 125;

// The program under test is the one just built, or HARLUNE_TEST_PROGRAM, started through
// HARLUNE_TEST_RUNNER when that is set (as in: HARLUNE_TEST_RUNNER=wine
// HARLUNE_TEST_PROGRAM=harlune.exe) or through the emulator of a cross build.
bool program_is_windows();

// Skips a test of what only a POSIX program does when the program under test is a Windows one,
// saying why.
class PosixProgram : public ::testing::Test {
protected:
    explicit PosixProgram(const char* why) : why_(why) {}
    void SetUp() override;

private:
    const char* why_;
};

// Skips where the fault library cannot be preloaded into the program under test.
class FaultInjection : public ::testing::Test {
protected:
    void SetUp() override;
};

// Skips unless the program under test is a Windows one with its test variant, harlune_faults.exe,
// beside it.
class WindowsFaultInjection : public ::testing::Test {
protected:
    void SetUp() override;
};

Child spawn(const Options& options);

// Feeds input to a piped standard input, collects the output and the diagnostics, and waits.
Result run(std::string_view input, const Options& options = {});
Result finish(Child& child, std::string_view input, const Options& options);
// Sends each message through a socket of the given type (SOCK_DGRAM or SOCK_SEQPACKET) as
// standard input, then ends the input: with an empty datagram, or by closing the sequenced-packet
// socket.
Result run_with_messages(int type, const std::vector<std::string>& messages, Options options = {});

// A pipe whose read end is already closed.
Fd broken_pipe();

} // namespace harlune::test
