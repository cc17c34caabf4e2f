// The error paths that only faults injected by the preloaded fault library (fault.cpp) reach:
// survived where the program can go on, reported where it cannot.

#include "child.hpp"
#include "oracles.hpp"
#include "temporary_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using harlune::test::converted;
using harlune::test::exited_with;
using harlune::test::Fd;
using harlune::test::given;
using harlune::test::listing;
using harlune::test::message;
using harlune::test::nonblocking_pipe;
using harlune::test::same_bytes;
using Faults = harlune::test::FaultInjection;

// Input that a slow writer feeds, so that the program finds it empty again and again.
harlune::test::Options slowly_fed(std::vector<std::string> faults)
{
    return {.in = nonblocking_pipe(), .faults = std::move(faults), .chunks = {4093, 65537}, .feed_pause = 1ms};
}

// Output that a slow reader drains, so that the program finds it full again and again.
harlune::test::Options slowly_drained(std::vector<std::string> faults)
{
    return {.out = nonblocking_pipe(), .faults = std::move(faults), .drain_size = 4093, .drain_pause = 1ms};
}

struct Survived {
    const char* name;
    harlune::test::Options options;
    std::size_t size;
};

TEST_F(Faults, AreSurvivedWithExactOutput)
{
    harlune::test::Options interrupted
        = slowly_fed({"HARLUNE_FAULT_READ=EINTR/2", "HARLUNE_FAULT_WRITE=EINTR/2", "HARLUNE_FAULT_POLL=EINTR/2"});
    interrupted.out = nonblocking_pipe();
    interrupted.drain_size = 4093;
    interrupted.drain_pause = 1ms;
    const Survived cases[] = {
        {"EINTR on every other read, write and poll", interrupted, std::size_t{1} << 20},
        {"EINTR on every other read, tried again without waiting",
            {.faults = {"HARLUNE_FAULT_READ=EINTR/2"}, .idle_faults = {"HARLUNE_FAULT_POLL=ENOMEM"}}, 100'000},
        {"writes cut to 1 byte", {.faults = {"HARLUNE_FAULT_WRITE=short:1"}}, 100'000},
        {"writes cut to odd sizes", {.faults = {"HARLUNE_FAULT_WRITE=short:4093,7,65537,1"}}, std::size_t{3} << 20},
        {"close interrupted", {.faults = {"HARLUNE_FAULT_CLOSE=EINTR"}}, 1000},
    };
    for (const Survived& c : cases) {
        const std::string input = listing(c.size);
        const auto result = harlune::test::run(input, c.options);
        EXPECT_TRUE(same_bytes(result.out, converted(input))) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_TRUE(exited_with(result, 0)) << c.name << ": status " << result.status;
    }
}

struct Reported {
    const char* name;
    harlune::test::Options options;
    std::string expected_err;
};

TEST_F(Faults, AreReportedWithStatusOne)
{
    const Reported cases[] = {
        {"a write that writes nothing", {.faults = {"HARLUNE_FAULT_WRITE=zero"}}, message("write error", ENOSPC)},
        {"a write fails", {.faults = {"HARLUNE_FAULT_WRITE=EIO"}}, message("write error", EIO)},
        {"close fails", {.faults = {"HARLUNE_FAULT_CLOSE=EIO"}}, message("write error", EIO)},
        {"waiting for input fails", slowly_fed({"HARLUNE_FAULT_POLL=ENOMEM"}), message("read error", ENOMEM)},
        {"waiting for output fails", slowly_drained({"HARLUNE_FAULT_POLL=ENOMEM"}), message("write error", ENOMEM)},
    };
    for (const Reported& c : cases) {
        const auto result = harlune::test::run(listing(std::size_t{4} << 20), c.options);
        EXPECT_EQ(result.err, c.expected_err) << c.name;
        EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
    }
}

// A write too long for a message socket goes again in halves. Any other failure is reported at
// once, though a smaller write would have been taken: nothing is written after it.
TEST_F(Faults, OnlyAMessageTooLongIsWrittenAgainSmaller)
{
    const std::string input = listing(100'000);
    const Reported cases[] = {
        {"the first write fails with EIO", {.faults = {"HARLUNE_FAULT_WRITE=EIO@1"}}, message("write error", EIO)},
        {"the first write is too long", {.faults = {"HARLUNE_FAULT_WRITE=EMSGSIZE@1"}}, ""},
    };
    for (const Reported& c : cases) {
        const auto result = harlune::test::run(input, c.options);
        const bool reported = !c.expected_err.empty();
        EXPECT_EQ(result.err, c.expected_err) << c.name;
        EXPECT_TRUE(exited_with(result, reported ? 1 : 0)) << c.name << ": status " << result.status;
        EXPECT_TRUE(same_bytes(result.out, reported ? "" : converted(input))) << c.name;
    }
}

// From a file, so that the first read surely returns a block and leaves input behind.
TEST_F(Faults, ReadErrorAfterTheFirstBlockKeepsWhatCameBefore)
{
    const std::string input = listing(std::size_t{2} << 20);
    const Fd file = harlune::test::file_with(input);
    const auto result = harlune::test::run("", {.in = given(file.get()), .faults = {"HARLUNE_FAULT_READ=EIO@2"}});
    EXPECT_EQ(result.err, message("read error", EIO));
    EXPECT_TRUE(exited_with(result, 1)) << "status " << result.status;
    ASSERT_GT(result.out.size(), 0U);
    ASSERT_LT(result.out.size(), input.size());
    EXPECT_TRUE(same_bytes(result.out, converted(input.substr(0, result.out.size()))));
}

struct MessageCase {
    const char* name;
    std::vector<std::string> messages;
    harlune::test::Options options;
    int status;
    std::string expected_err;
};

// Messages longer than the program's buffer, among short ones. Where the run fails, all that
// came before the second message is out, and no more.
TEST_F(Faults, OnMessageSocketsAreSurvivedOrReported)
{
    const std::vector<std::string> long_among_short{listing(1000), listing(400'000), listing(10)};
    const std::vector<std::string> longer_second{listing(300'000), listing(400'000), listing(10)};
    const MessageCase cases[] = {
        {"recv interrupted", long_among_short, {.faults = {"HARLUNE_FAULT_RECV=EINTR/2"}}, 0, ""},
        {"the length of a later message cannot be learnt", long_among_short, {.faults = {"HARLUNE_FAULT_RECV=EIO@3"}},
            1, message("read error", EIO)},
        {"a later message cannot be taken", long_among_short, {.faults = {"HARLUNE_FAULT_RECV=EIO@4"}}, 1,
            message("read error", EIO)},
        {"a later message cut by the system", long_among_short, {.faults = {"HARLUNE_FAULT_RECV=short:1000@2"}}, 1,
            message("read error", EMSGSIZE)},
        {"no memory for the long message", long_among_short, {.faults = {"HARLUNE_FAULT_REALLOC=ENOMEM"}}, 1,
            message("read error", ENOMEM)},
        {"no memory for a second, longer message", longer_second, {.faults = {"HARLUNE_FAULT_REALLOC=ENOMEM@2"}}, 1,
            message("read error", ENOMEM)},
        {"a message exactly as long as the buffer", {listing(256 * 1024), listing(10)},
            {.idle_faults = {"HARLUNE_FAULT_REALLOC=ENOMEM"}}, 0, ""},
        {"a shorter message after a long one", {listing(400'000), listing(300'000)},
            {.idle_faults = {"HARLUNE_FAULT_REALLOC=ENOMEM@2"}}, 0, ""},
    };
    for (const MessageCase& c : cases) {
        std::string input;
        for (const std::string& text : c.messages) {
            input += text;
        }
        const auto result = harlune::test::run_with_messages(SOCK_SEQPACKET, c.messages, c.options);
        EXPECT_EQ(result.err, c.expected_err) << c.name;
        EXPECT_TRUE(exited_with(result, c.status)) << c.name << ": status " << result.status;
        EXPECT_TRUE(same_bytes(result.out, converted(c.status == 0 ? input : c.messages.front()))) << c.name;
    }
}

// The records are all sent and the peer has hung up before the program starts, so that it finds
// the end of input at the empty record.
TEST_F(Faults, AtAnEmptyRecordAreReported)
{
    const Reported cases[] = {
        {"looking for the peer's hang-up fails", {.faults = {"HARLUNE_FAULT_POLL=ENOMEM"}},
            message("read error", ENOMEM)},
        {"counting the bytes left fails", {.faults = {"HARLUNE_FAULT_IOCTL=EIO"}}, message("read error", EIO)},
    };
    for (const Reported& c : cases) {
        std::array<int, 2> ends{};
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()), 0) << std::strerror(errno);
        const Fd receiver(ends[0]);
        Fd sender(ends[1]);
        for (const std::string_view record : {"A\x9b", "", "B\x9b"}) {
            ASSERT_EQ(::send(sender.get(), record.data(), record.size(), 0), static_cast<ssize_t>(record.size()));
        }
        sender.reset();
        harlune::test::Options options = c.options;
        options.in = given(receiver.get());
        const auto result = harlune::test::run("", options);
        EXPECT_EQ(result.err, c.expected_err) << c.name;
        EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
        EXPECT_EQ(result.out, "A\n") << c.name;
    }
}

TEST(FaultLibrary, RefusesWhatItCannotRead)
{
    if (std::string_view(HARLUNE_FAULT_LIBRARY).empty() || harlune::test::program_is_windows()) {
        GTEST_SKIP() << "no fault library for this program";
    }
    for (const char* fault : {"HARLUNE_FAULT_REED=EIO", "HARLUNE_FAULT_READ=EIOO",
             "HARLUNE_FAULT_WRITE=short:", "HARLUNE_FAULT_READ=EIO@x", "HARLUNE_FAULT_CLOSE=EIO/0"}) {
        const auto result = harlune::test::run("A\x9b", {.faults = {fault}});
        EXPECT_TRUE(exited_with(result, harlune::test::fault_library_refused)) << fault << ": status " << result.status;
        EXPECT_NE(result.err.find(fault), std::string::npos) << fault << ": " << result.err;
        EXPECT_EQ(result.out, "") << fault;
    }
}

// Standard input and output on one file, as a shell sets them up, with the system calls that
// tell whether the two share one open file description made to fail.
struct SameFileCase {
    const char* name;
    std::vector<std::string> faults;
    bool shared; // harlune 0<> f 1>&0, else harlune < f 1<> f
    bool refused;
    bool nonblocking_input = false; // the input's description is in O_NONBLOCK mode
};

TEST_F(Faults, ShareOfTheFileIsToldWhateverTheSystemRefuses)
{
    const std::string content = listing(300 * 1024);
    const SameFileCase cases[] = {
        {"kcmp missing, two descriptions", {"HARLUNE_FAULT_KCMP=ENOSYS"}, false, false},
        {"kcmp forbidden, two descriptions", {"HARLUNE_FAULT_KCMP=EPERM"}, false, false},
        {"kcmp missing, one description", {"HARLUNE_FAULT_KCMP=ENOSYS"}, true, true},
        {"kcmp forbidden, one description", {"HARLUNE_FAULT_KCMP=EPERM"}, true, true},
        {"kcmp fails otherwise", {"HARLUNE_FAULT_KCMP=EBADF"}, false, true},
        {"kcmp missing and the output's flags cannot be set",
            {"HARLUNE_FAULT_KCMP=ENOSYS", "HARLUNE_FAULT_FCNTL=EINVAL"}, false, true},
        {"kcmp missing, one non-blocking description", {"HARLUNE_FAULT_KCMP=ENOSYS"}, true, true, true},
        {"the output's flags cannot be read", {"HARLUNE_FAULT_GETFL=EBADF@1"}, false, true},
        {"kcmp missing and the input's flags cannot be read before the change",
            {"HARLUNE_FAULT_KCMP=ENOSYS", "HARLUNE_FAULT_GETFL=EBADF@2"}, false, true, true},
        {"kcmp missing and the input's flags cannot be read after the change",
            {"HARLUNE_FAULT_KCMP=ENOSYS", "HARLUNE_FAULT_GETFL=EBADF@3"}, false, true, true},
    };
    for (const SameFileCase& c : cases) {
        const harlune::test::NamedFile file(content);
        const Fd output = file.open(O_RDWR);
        const Fd input
            = c.shared ? Fd(::dup(output.get())) : file.open(O_RDONLY | (c.nonblocking_input ? O_NONBLOCK : 0));
        if (c.shared && c.nonblocking_input) {
            ::fcntl(output.get(), F_SETFL, ::fcntl(output.get(), F_GETFL) | O_NONBLOCK);
        }
        const int flags = ::fcntl(output.get(), F_GETFL);
        const auto result
            = harlune::test::run("", {.in = given(input.get()), .out = given(output.get()), .faults = c.faults});
        EXPECT_EQ(::fcntl(output.get(), F_GETFL), flags) << c.name << ": the caller's description was changed";
        if (c.refused) {
            EXPECT_EQ(result.err, message("input file is output file", 0)) << c.name;
            EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
            EXPECT_TRUE(same_bytes(file.contents(), content)) << c.name;
        } else {
            EXPECT_EQ(result.err, "") << c.name;
            EXPECT_TRUE(exited_with(result, 0)) << c.name << ": status " << result.status;
            EXPECT_TRUE(same_bytes(file.contents(), converted(content))) << c.name;
        }
    }
}

// SIGTERM comes while standard output's description is changed for a moment, and ends the
// program only once the description is as it was.
TEST_F(Faults, NoSignalLeavesTheCallersDescriptionChanged)
{
    const std::string content = listing(300 * 1024);
    const harlune::test::NamedFile file(content);
    const Fd input = file.open(O_RDONLY);
    const Fd output = file.open(O_RDWR);
    const int flags = ::fcntl(output.get(), F_GETFL);
    const auto result = harlune::test::run("",
        {.in = given(input.get()),
            .out = given(output.get()),
            .faults = {"HARLUNE_FAULT_KCMP=ENOSYS", "HARLUNE_FAULT_FCNTL=SIGTERM@1"}});
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGTERM) << "status " << result.status;
    EXPECT_EQ(::fcntl(output.get(), F_GETFL), flags);
    EXPECT_TRUE(same_bytes(file.contents(), content));
}

// harlune < f > f would be refused as a file that the shell has just emptied, but here standard
// output says it is on another device.
TEST_F(Faults, SameInodeOnAnotherDeviceIsAnotherFile)
{
    const harlune::test::NamedFile file("");
    const Fd input = file.open(O_RDONLY);
    const Fd output = file.open(O_WRONLY);
    const auto result = harlune::test::run(
        "", {.in = given(input.get()), .out = given(output.get()), .faults = {"HARLUNE_FAULT_FSTAT=other-device"}});
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

} // namespace
