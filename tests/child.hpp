#pragma once

// Runs the built program as a child process with its standard streams set up by the test.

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

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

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
    bool ignore_sigpipe = false;
    // Faults for the preloaded fault library, as NAME=VALUE (see fault.cpp); none loads no library.
    // Each must strike at least once, or the test fails.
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
    Fd err; // the test's end of standard error, always piped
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

Child spawn(const Options& options);

// Feeds input to a piped standard input, collects the output and the diagnostics, and waits.
Result run(std::string_view input, const Options& options = {});
Result finish(Child& child, std::string_view input, const Options& options);
// Sends each message through a socket of the given type (SOCK_DGRAM or SOCK_SEQPACKET) as
// standard input, then ends the input: with an empty datagram, or by closing the sequenced-packet
// socket.
Result run_with_messages(int type, const std::vector<std::string>& messages, Options options = {});

bool exited_with(const Result& result, int code);
std::string message(std::string_view what, int error);
// What the program must make of text, written here apart from the program's own code.
std::string converted(std::string text);
// Listing-like ATASCII text of the given size, with ends of line, tabs and every byte value.
std::string listing(std::size_t size);

// Compares outputs of any size without printing them: the sizes, and the first offset that differs.
::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected);

// A pipe whose read end is already closed.
Fd broken_pipe();
// An unlinked temporary file holding content, positioned at its start.
Fd file_with(std::string_view content);
// All that a file holds.
std::string contents(const Fd& file);
// All that can be read from a descriptor until its end.
std::string contents_until_end(const Fd& fd);

// A temporary file with a name, so that it can be opened more than once; removed with the object.
class NamedFile {
public:
    explicit NamedFile(std::string_view content);
    NamedFile(const NamedFile&) = delete;
    NamedFile& operator=(const NamedFile&) = delete;
    ~NamedFile();

    Fd open(int flags) const;
    std::string contents() const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace harlune::test
