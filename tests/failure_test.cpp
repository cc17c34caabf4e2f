// How the program reports failures of its standard streams, and what it does not treat as one.

#include "child.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
struct SameFile : ::testing::Test {};
struct SamePipe : harlune::test::PosixProgram {
    SamePipe() : PosixProgram("the Windows build guards disk files only") {}
};
struct Sockets : harlune::test::PosixProgram {
    Sockets() : PosixProgram("Windows has no Unix domain sockets for standard streams") {}
};
struct DirectIo : harlune::test::PosixProgram {
    DirectIo() : PosixProgram("Windows has no O_DIRECT") {}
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
    std::string content;
    int output_flags;
    bool shared; // 1>&0: the two streams share one open file description
    off_t output_offset;
    off_t input_offset;
    bool refused;
    // Where the Windows program cannot tell this case from another (see docs/design.md).
    enum class OnWindows { alike, refused, not_run } on_windows = OnWindows::alike;
};

// Refused where the output would overwrite input not yet read, or where the shell has emptied
// the file to open it; allowed where nothing is left to read, so that nothing is written, and in
// place.
TEST_F(SameFile, IsRefusedOnlyWhereItWouldDoHarm)
{
    const std::string content = "10 PRINT\x9b" + std::string(300 * 1024, '\x7f') + "20 END\x9b";
    const auto end = static_cast<off_t>(content.size());
    const SameFileCase cases[] = {
        // Windows shows no append mode, and Wine leaves the output's pointer at 0: the run would
        // fill the disk there.
        {"harlune < f >> f", content, O_WRONLY | O_APPEND, false, 0, 0, true, SameFileCase::OnWindows::not_run},
        {"harlune 0<> f 1>&0", content, O_RDWR, true, 0, 0, true},
        {"harlune 0<> f 1>&0 with nothing left to read", content, O_RDWR, true, end, end, false},
        {"output ahead of input", content, O_WRONLY, false, 5, 0, true},
        {"harlune < f > f, f emptied by the shell", "", O_WRONLY, false, 0, 0, true},
        {"harlune < empty >> empty", "", O_WRONLY | O_APPEND, false, 0, 0, false, SameFileCase::OnWindows::refused},
        {"appending with the input at its end", content, O_WRONLY | O_APPEND, false, 0, end, false},
        {"harlune < empty 1<> empty", "", O_RDWR, false, 0, 0, false, SameFileCase::OnWindows::refused},
        {"a file opened write-only and not emptied, both at the start", content, O_WRONLY, false, 0, 0, false},
        {"an empty file, the input past its start", "", O_WRONLY, false, 0, 5, false},
        {"an empty file, the output past its start", "", O_WRONLY, false, 5, 0, false},
    };
    const bool windows = harlune::test::program_is_windows();
    for (const SameFileCase& c : cases) {
        if (windows && c.on_windows == SameFileCase::OnWindows::not_run) {
            continue;
        }
        const bool refused = c.refused || (windows && c.on_windows == SameFileCase::OnWindows::refused);
        const harlune::test::NamedFile file(c.content);
        const Fd output = file.open(c.output_flags);
        const Fd input = c.shared ? Fd(::dup(output.get())) : file.open(O_RDONLY);
        ::lseek(output.get(), c.output_offset, SEEK_SET);
        ::lseek(input.get(), c.input_offset, SEEK_SET);
        const auto result
            = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
        EXPECT_EQ(result.err, refused ? message("input file is output file", 0) : "") << c.name;
        EXPECT_TRUE(exited_with(result, refused ? 1 : 0)) << c.name << ": status " << result.status;
        const bool converts = !refused && c.input_offset < static_cast<off_t>(c.content.size());
        EXPECT_TRUE(same_bytes(file.contents(), converts ? harlune::test::converted(c.content) : c.content)) << c.name;
        if (refused) {
            // Whatever the program tried the streams with, it put back.
            EXPECT_EQ(::lseek(output.get(), 0, SEEK_CUR), c.output_offset) << c.name;
            EXPECT_EQ(::lseek(input.get(), 0, SEEK_CUR), c.input_offset) << c.name;
        }
    }
}

// harlune < f 1<> f: two descriptions at the start of the file. Larger than a block, so that
// what is written never overtakes what is still to be read. The output is a descriptor that the
// caller still holds (3<> f; harlune < f >&3), whose status flags must be as they were.
TEST_F(SameFile, ConvertsInPlaceExactly)
{
    const std::string content = harlune::test::listing(std::size_t{1} << 20);
    const harlune::test::NamedFile file(content);
    const Fd input = file.open(O_RDONLY);
    const Fd output = file.open(O_RDWR);
    const int flags = ::fcntl(output.get(), F_GETFL);
    const auto result = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
    EXPECT_TRUE(same_bytes(file.contents(), harlune::test::converted(content)));
    EXPECT_EQ(::fcntl(output.get(), F_GETFL), flags);
}

// A FIFO or pipe as both standard input and output would hand the program its own output as
// input, for ever. Each holds a line that nothing may take.
TEST_F(SamePipe, AsInputAndOutputIsRefused)
{
    const std::string fifo = harlune::test::NamedFile("").path();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo << ": " << std::strerror(errno);
    const Fd fifo_both_ways(::open(fifo.c_str(), O_RDWR));
    const Fd fifo_reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    const Fd fifo_writer(::open(fifo.c_str(), O_WRONLY));
    ::unlink(fifo.c_str());
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe(ends.data()), 0) << std::strerror(errno);
    const Fd pipe_reader(ends[0]);
    const Fd pipe_writer(ends[1]);
    struct {
        const char* name;
        int in;
        int out;
        int feed; // where the line goes in
        int held; // where it waits
    } cases[] = {
        {"exec 3<> fifo; harlune <&3 >&3", fifo_both_ways.get(), fifo_both_ways.get(), fifo_writer.get(),
            fifo_reader.get()},
        {"harlune < fifo > fifo", fifo_reader.get(), fifo_writer.get(), fifo_writer.get(), fifo_reader.get()},
        {"one pipe's two ends", pipe_reader.get(), pipe_writer.get(), pipe_writer.get(), pipe_reader.get()},
    };
    for (const auto& c : cases) {
        const std::string line = "10 PRINT\x9b";
        ASSERT_EQ(::write(c.feed, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        const auto result = run("", {.in = harlune::test::given(c.in), .out = harlune::test::given(c.out)});
        EXPECT_EQ(result.err, message("input file is output file", 0)) << c.name;
        EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
        std::array<char, 64> held{};
        ::fcntl(c.held, F_SETFL, O_NONBLOCK);
        const ssize_t got = ::read(c.held, held.data(), held.size());
        EXPECT_EQ(std::string(held.data(), got > 0 ? static_cast<std::size_t>(got) : 0), line) << c.name;
    }
}

// On every platform.
TEST(Output, AnotherFileOfTheSameFileSystemIsAppendedTo)
{
    const std::string content = harlune::test::listing(300 * 1024);
    const harlune::test::NamedFile from(content);
    const harlune::test::NamedFile to("READY\n");
    const Fd input = from.open(O_RDONLY);
    const Fd output = to.open(O_WRONLY | O_APPEND);
    const auto result = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
    EXPECT_TRUE(same_bytes(to.contents(), "READY\n" + harlune::test::converted(content)));
}

// As inetd hands a connection over: one socket, one description, both ways.
TEST_F(Sockets, OneForInputAndOutputIsNoFile)
{
    std::array<int, 2> ends{};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()), 0) << std::strerror(errno);
    Fd program_end(ends[0]);
    const Fd test_end(ends[1]);
    const std::string input = "10 PRINT \"HELLO\"\x9b\x7f" + std::string(1000, 'A');
    ASSERT_EQ(::write(test_end.get(), input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ASSERT_EQ(::shutdown(test_end.get(), SHUT_WR), 0);
    const harlune::test::Options options{
        .in = harlune::test::given(program_end.get()), .out = harlune::test::given(program_end.get())};
    harlune::test::Child child = harlune::test::spawn(options);
    program_end.reset();
    const auto result = harlune::test::finish(child, "", options);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
    EXPECT_EQ(harlune::test::contents_until_end(test_end), harlune::test::converted(input));
}

// A loop device over a small file stands for a disk. Needs root, as losetup does.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& backing)
    {
        const std::string command = "losetup --find --show " + backing + " 2>/dev/null";
        if (FILE* losetup = ::popen(command.c_str(), "r"); losetup != nullptr) {
            std::array<char, 256> line{};
            if (std::fgets(line.data(), line.size(), losetup) != nullptr) {
                path_ = std::string(line.data(), std::strcspn(line.data(), "\n"));
            }
            ::pclose(losetup);
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    ~LoopDevice()
    {
        if (!path_.empty()) {
            std::system(("losetup -d " + path_).c_str());
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST_F(SameFile, BlockDeviceIsGuardedAsAFileIs)
{
    if (harlune::test::program_is_windows()) {
        GTEST_SKIP() << "Wine shows a Linux block device to a Windows program as an empty disk file";
    }
    const std::string content = harlune::test::listing(std::size_t{1} << 20);
    const harlune::test::NamedFile backing(content);
    const LoopDevice device(backing.path());
    if (device.path().empty()) {
        GTEST_SKIP() << "losetup is not permitted here (it needs root and loop devices)";
    }
    const auto open_device = [&device](int flags) { return Fd(::open(device.path().c_str(), flags)); };
    const SameFileCase refusals[] = {
        {"harlune 0<> dev 1>&0", content, O_RDWR, true, 0, 0, true},
        {"output ahead of input", content, O_WRONLY, false, 4096, 0, true},
        {"harlune < dev >> dev", content, O_WRONLY | O_APPEND, false, 0, 0, true},
    };
    for (const SameFileCase& c : refusals) {
        const Fd output = open_device(c.output_flags);
        ASSERT_GE(output.get(), 0) << device.path() << ": " << std::strerror(errno);
        const Fd input = c.shared ? Fd(::dup(output.get())) : open_device(O_RDONLY);
        ::lseek(output.get(), c.output_offset, SEEK_SET);
        const auto result
            = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
        EXPECT_EQ(result.err, message("input file is output file", 0)) << c.name;
        EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
        EXPECT_TRUE(same_bytes(harlune::test::contents(open_device(O_RDONLY)), content)) << c.name;
    }

    // Another node for the same device is the same device.
    struct stat status {};
    ASSERT_EQ(::stat(device.path().c_str(), &status), 0) << std::strerror(errno);
    const std::string node = harlune::test::NamedFile("").path();
    ASSERT_EQ(::mknod(node.c_str(), S_IFBLK | 0600, status.st_rdev), 0) << node << ": " << std::strerror(errno);
    const Fd through_node(::open(node.c_str(), O_WRONLY));
    ::unlink(node.c_str());
    ASSERT_GE(through_node.get(), 0) << node << ": " << std::strerror(errno);
    ::lseek(through_node.get(), 4096, SEEK_SET);
    const Fd node_input = open_device(O_RDONLY);
    const auto refused
        = run("", {.in = harlune::test::given(node_input.get()), .out = harlune::test::given(through_node.get())});
    EXPECT_EQ(refused.err, message("input file is output file", 0)) << "a second node, output ahead";
    EXPECT_TRUE(exited_with(refused, 1)) << "a second node, output ahead: status " << refused.status;
    EXPECT_TRUE(same_bytes(harlune::test::contents(open_device(O_RDONLY)), content)) << "a second node";

    // Another device is written to as any other file is, here ahead of where the input starts.
    const std::string other_content(std::size_t{2} << 20, 'A');
    const harlune::test::NamedFile other_backing(other_content);
    const LoopDevice other(other_backing.path());
    ASSERT_FALSE(other.path().empty());
    const Fd other_output(::open(other.path().c_str(), O_WRONLY));
    ::lseek(other_output.get(), 4096, SEEK_SET);
    const Fd other_input = open_device(O_RDONLY);
    const auto allowed
        = run("", {.in = harlune::test::given(other_input.get()), .out = harlune::test::given(other_output.get())});
    EXPECT_EQ(allowed.err, "") << "another device";
    EXPECT_TRUE(exited_with(allowed, 0)) << "another device: status " << allowed.status;
    const std::string expected = other_content.substr(0, 4096) + harlune::test::converted(content)
        + other_content.substr(4096 + content.size());
    EXPECT_TRUE(same_bytes(harlune::test::contents(Fd(::open(other.path().c_str(), O_RDONLY))), expected))
        << "another device";

    const Fd input = open_device(O_RDONLY);
    const Fd output = open_device(O_WRONLY);
    const auto result = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
    EXPECT_EQ(result.err, "") << "harlune < dev 1<> dev";
    EXPECT_TRUE(exited_with(result, 0)) << "harlune < dev 1<> dev: status " << result.status;
    EXPECT_TRUE(same_bytes(harlune::test::contents(open_device(O_RDONLY)), harlune::test::converted(content)));

    // A character device with the block device's numbers is another file. Linux writes to a block
    // device at the offset even in append mode, so this converts in place.
    if (std::string_view(HARLUNE_FAULT_LIBRARY).empty()) {
        return;
    }
    ASSERT_EQ(::pwrite(output.get(), content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
    const Fd appended = open_device(O_WRONLY | O_APPEND);
    const Fd appended_input = open_device(O_RDONLY);
    const auto not_refused = run("",
        {.in = harlune::test::given(appended_input.get()),
            .out = harlune::test::given(appended.get()),
            .faults = {"HARLUNE_FAULT_FSTAT=character-device"}});
    EXPECT_EQ(not_refused.err, "") << "output taken for a character device";
    EXPECT_TRUE(exited_with(not_refused, 0)) << "output taken for a character device: status " << not_refused.status;
    EXPECT_TRUE(same_bytes(harlune::test::contents(open_device(O_RDONLY)), harlune::test::converted(content)));
}

// Direct input needs a buffer aligned to the device's blocks.
TEST_F(DirectIo, InputConverts)
{
    const std::string content = harlune::test::listing((std::size_t{1} << 20) + 1000);
    const harlune::test::NamedFile file(content);
    const Fd direct_input(::open(file.path().c_str(), O_RDONLY | O_DIRECT));
    if (direct_input.get() < 0) {
        GTEST_SKIP() << "the file system of " << file.path() << " has no direct I/O: " << std::strerror(errno);
    }
    const auto converted = run("", {.in = harlune::test::given(direct_input.get())});
    EXPECT_EQ(converted.err, "");
    EXPECT_TRUE(exited_with(converted, 0)) << "status " << converted.status;
    EXPECT_TRUE(same_bytes(converted.out, harlune::test::converted(content)));
}

// Direct output of a length that is not a whole number of blocks fails where the file system
// refuses it, as it does for cat, and is reported. Some take it (tmpfs since Linux 6.6), so
// such a write is tried first.
TEST_F(DirectIo, AnOddLengthOfOutputIsReportedWhereRefused)
{
    constexpr std::size_t odd_length = 1000;
    const harlune::test::NamedFile target("");
    const Fd direct_output(::open(target.path().c_str(), O_WRONLY | O_DIRECT));
    if (direct_output.get() < 0) {
        GTEST_SKIP() << "the file system of " << target.path() << " has no direct I/O: " << std::strerror(errno);
    }
    alignas(4096) static std::array<char, 4096> aligned{};
    if (::pwrite(direct_output.get(), aligned.data(), odd_length, 0) == static_cast<ssize_t>(odd_length)) {
        GTEST_SKIP() << "the file system of " << target.path() << " takes direct writes of " << odd_length << " bytes";
    }
    const int refusal = errno;
    const auto reported = run(harlune::test::listing(odd_length), {.out = harlune::test::given(direct_output.get())});
    EXPECT_EQ(reported.err, message("write error", refusal));
    EXPECT_TRUE(exited_with(reported, 1)) << "status " << reported.status;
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
    EXPECT_TRUE(same_bytes(result.out, harlune::test::converted(input)));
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
