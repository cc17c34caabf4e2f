// Sockets as standard streams.

#include "child.hpp"
#include "oracles.hpp"
#include "temporary_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using harlune::test::exited_with;
using harlune::test::Fd;
using harlune::test::message;
using harlune::test::run;
using harlune::test::same_bytes;

struct Datagrams : harlune::test::PosixProgram {
    Datagrams() : PosixProgram("Windows has no Unix domain sockets for standard input") {}
};
struct Sockets : harlune::test::PosixProgram {
    Sockets() : PosixProgram("Windows has no Unix domain sockets for standard streams") {}
};

std::pair<Fd, Fd> socket_pair(int type)
{
    std::array<int, 2> ends{};
    EXPECT_EQ(::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends.data()), 0) << std::strerror(errno);
    return {Fd(ends[0]), Fd(ends[1])};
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

// What goes into one end of a socket pair comes out of the other: as standard output and input,
// the two would hand the program its own output as input, for ever. The line that waits at the
// input end is left there. The ends of two pairs are two streams.
TEST_F(Sockets, TheTwoEndsOfOnePairAsInputAndOutputAreRefused)
{
    if (const Fd diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)); diag.get() < 0) {
        GTEST_SKIP() << "no sock_diag here to tell a socket's peer: " << std::strerror(errno);
    }
    const std::string line = "10 PRINT\x9b";
    for (const int type : {SOCK_STREAM, SOCK_SEQPACKET, SOCK_DGRAM}) {
        const auto [input, output] = socket_pair(type);
        ASSERT_EQ(::send(output.get(), line.data(), line.size(), 0), static_cast<ssize_t>(line.size()));
        const auto result
            = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
        EXPECT_EQ(result.err, message("input file is output file", 0)) << "socket type " << type;
        EXPECT_TRUE(exited_with(result, 1)) << "socket type " << type << ": status " << result.status;
        std::array<char, 64> held{};
        const ssize_t got = ::recv(input.get(), held.data(), held.size(), MSG_DONTWAIT);
        EXPECT_EQ(std::string(held.data(), got > 0 ? static_cast<std::size_t>(got) : 0), line)
            << "socket type " << type;
    }

    auto [input, input_peer] = socket_pair(SOCK_STREAM);
    auto [output, output_peer] = socket_pair(SOCK_STREAM);
    ASSERT_EQ(::send(input_peer.get(), line.data(), line.size(), 0), static_cast<ssize_t>(line.size()));
    ASSERT_EQ(::shutdown(input_peer.get(), SHUT_WR), 0);
    const auto result = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
    output.reset();
    EXPECT_EQ(result.err, "") << "two pairs";
    EXPECT_TRUE(exited_with(result, 0)) << "two pairs: status " << result.status;
    EXPECT_EQ(harlune::test::contents_until_end(output_peer), "10 PRINT\n") << "two pairs";
}

// A socket bound to an address that the system picks: an abstract Unix name, or a port of the
// loopback network's address. Invalid where it cannot be bound.
Fd bound(int family, int type)
{
    Fd socket(::socket(family, type | SOCK_CLOEXEC, 0));
    sockaddr_storage address{};
    socklen_t size = sizeof(sa_family_t);
    address.ss_family = static_cast<sa_family_t>(family);
    if (family == AF_INET) {
        auto* const inet = reinterpret_cast<sockaddr_in*>(&address);
        inet->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof *inet;
    }
    if (socket.get() >= 0 && ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), size) != 0) {
        socket.reset();
    }
    return socket;
}

void connect_to(const Fd& from, const Fd& to)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(to.get(), reinterpret_cast<sockaddr*>(&address), &size), 0) << std::strerror(errno);
    ASSERT_EQ(::connect(from.get(), reinterpret_cast<sockaddr*>(&address), size), 0) << std::strerror(errno);
}

// Standard input and output as a case makes them.
struct Streams {
    Fd input;
    Fd output;
};

struct ReachingCase {
    const char* name;
    std::function<Streams()> make;
};

// What the output sends arrives at the input, which would hand the program its own output for
// ever. The line sent through the output waits at the input, and is left there.
void expect_refused(const ReachingCase& c)
{
    const Streams streams = c.make();
    ASSERT_GE(streams.output.get(), 0) << c.name;
    const std::string line = "10 PRINT\x9b";
    ASSERT_EQ(::send(streams.output.get(), line.data(), line.size(), 0), static_cast<ssize_t>(line.size()))
        << c.name << ": " << std::strerror(errno);
    const auto result
        = run("", {.in = harlune::test::given(streams.input.get()), .out = harlune::test::given(streams.output.get())});
    EXPECT_EQ(result.err, message("input file is output file", 0)) << c.name;
    EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
    std::array<char, 64> held{};
    const ssize_t got = ::recv(streams.input.get(), held.data(), held.size(), MSG_DONTWAIT);
    EXPECT_EQ(std::string(held.data(), got > 0 ? static_cast<std::size_t>(got) : 0), line) << c.name;
}

// A datagram socket may be connected to any other that is bound to a name, itself too, and
// whether or not that one is connected to it.
TEST_F(Sockets, ADatagramSocketConnectedToTheInputOrToItselfIsRefused)
{
    if (const Fd diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)); diag.get() < 0) {
        GTEST_SKIP() << "no sock_diag here to tell a socket's peer: " << std::strerror(errno);
    }
    const ReachingCase cases[] = {
        {"connected to itself",
            [] {
                Fd socket = bound(AF_UNIX, SOCK_DGRAM);
                connect_to(socket, socket);
                Fd again(::dup(socket.get()));
                return Streams{std::move(socket), std::move(again)};
            }},
        {"connected to the input, which is connected to nothing",
            [] {
                Fd input = bound(AF_UNIX, SOCK_DGRAM);
                Fd output(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
                connect_to(output, input);
                return Streams{std::move(input), std::move(output)};
            }},
    };
    for (const ReachingCase& c : cases) {
        expect_refused(c);
    }
}

// No sock_diag is needed: a network socket's peer is known by its address.
TEST_F(Sockets, ANetworkSocketWhosePeerIsTheInputIsRefused)
{
    if (bound(AF_INET, SOCK_DGRAM).get() < 0) {
        GTEST_SKIP() << "no loopback network here: " << std::strerror(errno);
    }
    const ReachingCase cases[] = {
        {"a UDP socket connected to itself",
            [] {
                Fd socket = bound(AF_INET, SOCK_DGRAM);
                connect_to(socket, socket);
                Fd again(::dup(socket.get()));
                return Streams{std::move(socket), std::move(again)};
            }},
        {"a UDP socket connected to the input, which is connected to nothing",
            [] {
                Fd input = bound(AF_INET, SOCK_DGRAM);
                Fd output(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
                connect_to(output, input);
                return Streams{std::move(input), std::move(output)};
            }},
        {"the two ends of one TCP connection",
            [] {
                const Fd listener = bound(AF_INET, SOCK_STREAM);
                EXPECT_EQ(::listen(listener.get(), 1), 0) << std::strerror(errno);
                Fd output(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
                connect_to(output, listener);
                return Streams{Fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC)), std::move(output)};
            }},
    };
    for (const ReachingCase& c : cases) {
        expect_refused(c);
    }
}

// Two connections to one listening socket: each accepted end has the listener's address, but
// what the second connection sends goes to its own accepted end, not to the input. As inetd hands
// a connection over, one socket both ways is no loop either.
TEST_F(Sockets, NetworkSocketsWhosePeerIsAnotherAreStreams)
{
    const Fd listener = bound(AF_INET, SOCK_STREAM);
    if (listener.get() < 0) {
        GTEST_SKIP() << "no loopback network here: " << std::strerror(errno);
    }
    ASSERT_EQ(::listen(listener.get(), 2), 0) << std::strerror(errno);
    const std::string line = "10 PRINT\x9b";
    for (const bool both_ways : {false, true}) {
        const char* const how = both_ways ? "one connection both ways" : "two connections to one listener";
        const Fd input_peer(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        connect_to(input_peer, listener);
        const Fd input(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        Fd output(both_ways ? ::dup(input.get()) : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!both_ways) {
            connect_to(output, listener);
        }
        const Fd output_peer(
            both_ways ? ::dup(input_peer.get()) : ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_EQ(::send(input_peer.get(), line.data(), line.size(), 0), static_cast<ssize_t>(line.size()));
        ASSERT_EQ(::shutdown(input_peer.get(), SHUT_WR), 0);
        const auto result
            = run("", {.in = harlune::test::given(input.get()), .out = harlune::test::given(output.get())});
        EXPECT_EQ(result.err, "") << how;
        EXPECT_TRUE(exited_with(result, 0)) << how << ": status " << result.status;
        if (both_ways) {
            ASSERT_EQ(::shutdown(output.get(), SHUT_WR), 0);
        }
        output.reset();
        EXPECT_EQ(harlune::test::contents_until_end(output_peer), "10 PRINT\n") << how;
    }
}

// Each message must come out whole, wherever the output goes: one longer than a pipe write,
// one longer than half the program's buffer, one longer than the whole of it, and short ones.
TEST_F(Datagrams, EveryMessageComesOutWhole)
{
    std::vector<std::string> messages;
    for (const std::size_t size : {100'000U, 1U, 200'000U, 400'000U, 70'000U, 3U}) {
        std::string text(size, static_cast<char>('A' + messages.size()));
        text.front() = '\x9b';
        text.back() = '\x7f';
        messages.push_back(text);
    }
    std::string input;
    for (const std::string& message : messages) {
        input += message;
    }
    for (const int type : {SOCK_SEQPACKET, SOCK_DGRAM}) {
        const auto result = harlune::test::run_with_messages(type, messages);
        EXPECT_TRUE(harlune::test::same_bytes(result.out, harlune::test::converted(input))) << "socket type " << type;
        EXPECT_EQ(result.err, "") << "socket type " << type;
        EXPECT_TRUE(exited_with(result, 0)) << "socket type " << type << ": status " << result.status;
    }
}

// An empty record of a sequenced-packet socket converts to nothing, and the input ends when the
// peer closes the socket. A datagram socket has no end but an empty datagram.
TEST_F(Datagrams, AnEmptyMessageEndsOnlyADatagramSocket)
{
    const std::vector<std::string> messages{"A\x9b", "", "", "B\x9b"};
    for (const auto& [type, expected] : {std::pair{SOCK_SEQPACKET, "A\nB\n"}, std::pair{SOCK_DGRAM, "A\n"}}) {
        const auto result = harlune::test::run_with_messages(type, messages);
        EXPECT_EQ(result.out, expected) << "socket type " << type;
        EXPECT_EQ(result.err, "") << "socket type " << type;
        EXPECT_TRUE(exited_with(result, 0)) << "socket type " << type << ": status " << result.status;
    }

    // With the peer gone before the program starts, or only its sending side shut down, records
    // are left after the empty ones.
    for (const bool closed : {true, false}) {
        const char* const how = closed ? "the peer gone first" : "the peer's sending side shut down first";
        auto [receiver, sender] = socket_pair(SOCK_SEQPACKET);
        for (const std::string& record : messages) {
            ASSERT_EQ(::send(sender.get(), record.data(), record.size(), 0), static_cast<ssize_t>(record.size()));
        }
        if (closed) {
            sender.reset();
        } else {
            ASSERT_EQ(::shutdown(sender.get(), SHUT_WR), 0) << std::strerror(errno);
        }
        const auto result = run("", {.in = harlune::test::given(receiver.get())});
        EXPECT_EQ(result.out, "A\nB\n") << how;
        EXPECT_TRUE(exited_with(result, 0)) << how << ": status " << result.status;
    }
}

// A record sent after an empty one comes out while the peer is still connected: the empty record
// neither ends the input nor waits for the peer to hang up.
TEST_F(Datagrams, ARecordAfterAnEmptyOneComesOutWhileThePeerStaysConnected)
{
    auto [receiver, sender] = socket_pair(SOCK_SEQPACKET);
    const harlune::test::Options options{.in = harlune::test::given(receiver.get())};
    harlune::test::Child child = harlune::test::spawn(options);
    receiver.reset();
    for (const std::string_view record : {"A\x9b", "", "B\x9b"}) {
        ASSERT_EQ(::send(sender.get(), record.data(), record.size(), 0), static_cast<ssize_t>(record.size()));
    }
    std::string out;
    while (out.size() < 4) {
        pollfd ready{child.out.get(), POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 30000), 1)
            << "no output while the peer stays connected, after " << out.size() << " bytes";
        std::array<char, 64> buffer{};
        const ssize_t got = ::read(child.out.get(), buffer.data(), buffer.size());
        ASSERT_GT(got, 0);
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
    EXPECT_EQ(out, "A\nB\n");
    sender.reset();
    const auto result = harlune::test::finish(child, "", options);
    EXPECT_EQ(out + result.out, "A\nB\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exited_with(result, 0)) << "status " << result.status;
}

// Output into a message socket whose send buffer is smaller than the program's block: each write
// too long for the socket goes again in pieces that it takes, and every byte arrives in order.
TEST_F(Datagrams, OutputIntoAMessageSocketGoesInPiecesThatItTakes)
{
    const std::string input = harlune::test::listing(400'000);
    for (const int type : {SOCK_SEQPACKET, SOCK_DGRAM}) {
        auto [program_end, test_end] = socket_pair(type);
        // Linux doubles what is asked: 128 KiB, half the program's block.
        const int room = 64 * 1024;
        ASSERT_EQ(::setsockopt(program_end.get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
        const harlune::test::Fd file = harlune::test::file_with(input);
        const harlune::test::Options options{
            .in = harlune::test::given(file.get()), .out = harlune::test::given(program_end.get())};
        harlune::test::Child child = harlune::test::spawn(options);
        program_end.reset();
        std::string received;
        std::vector<char> buffer(1024 * 1024);
        while (received.size() < input.size()) {
            pollfd ready{test_end.get(), POLLIN, 0};
            if (::poll(&ready, 1, 30000) != 1) {
                break;
            }
            const ssize_t got = ::recv(test_end.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got <= 0) {
                break;
            }
            received.append(buffer.data(), static_cast<std::size_t>(got));
        }
        const auto result = harlune::test::finish(child, "", options);
        EXPECT_EQ(result.err, "") << "socket type " << type;
        EXPECT_TRUE(exited_with(result, 0)) << "socket type " << type << ": status " << result.status;
        EXPECT_TRUE(same_bytes(received, harlune::test::converted(input))) << "socket type " << type;
    }
}

} // namespace
