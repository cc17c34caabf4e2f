#include "io.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/inet_diag.h>
#include <linux/kcmp.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/syscall.h>
#endif
#ifdef __CYGWIN__
#include <io.h>
#endif

namespace harlune {

namespace {

constexpr int input_fd = 0;
constexpr int output_fd = 1;
constexpr int diagnostic_fd = 2;

bool would_block(int error) noexcept
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// The events that came on fd within timeout milliseconds (-1: waits for one), or -1 with the
// reason in errno.
int events_on(int fd, short events, int timeout) noexcept
{
    pollfd ready{fd, events, 0};
    for (;;) {
        const int count = poll(&ready, 1, timeout);
        if (count >= 0) {
            return count == 0 ? 0 : ready.revents;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

int wait_until_ready(int fd, short events) noexcept
{
    return events_on(fd, events, -1) < 0 ? errno : 0;
}

// Makes a read or a write again after EINTR, and again after waiting on a descriptor left
// non-blocking by whoever started us. -1 leaves the reason in errno.
template <class Call>
ssize_t retried(int fd, short events, Call call) noexcept
{
    for (;;) {
        const ssize_t result = call();
        if (result >= 0 || (errno != EINTR && !would_block(errno))) {
            return result;
        }
        if (errno != EINTR) {
            if (const int error = wait_until_ready(fd, events); error != 0) {
                errno = error;
                return -1;
            }
        }
    }
}

// A buffer for messages longer than the program's own, grown for each longer one and kept; empty
// when the system has no memory for it.
std::span<unsigned char> long_message_buffer(std::size_t size) noexcept
{
    static unsigned char* room = nullptr;
    static std::size_t room_size = 0;
    if (size > room_size) {
        auto* const larger = static_cast<unsigned char*>(std::realloc(room, size));
        if (larger == nullptr) {
            return {};
        }
        room = larger;
        room_size = size;
    }
    return {room, room_size};
}

// Takes the next message into into. The system says when it cut one that did not fit, as when
// another reader took the message whose length was learnt.
ReadResult take_message(std::span<unsigned char> into) noexcept
{
    iovec room{into.data(), into.size()};
    msghdr message{};
    message.msg_iov = &room;
    message.msg_iovlen = 1;
    const ssize_t got = retried(input_fd, POLLIN, [&message] { return ::recvmsg(input_fd, &message, 0); });
    if (got < 0) {
        return {{}, errno};
    }
    if ((message.msg_flags & MSG_TRUNC) != 0) {
        return {{}, EMSGSIZE};
    }
    return {into.first(static_cast<std::size_t>(got)), 0};
}

#ifdef POLLRDHUP
constexpr short hung_up = POLLHUP | POLLRDHUP;
#else
constexpr short hung_up = POLLHUP;
#endif

// A sequenced-packet socket ends when the peer hangs up; an empty packet is no end. Once the
// peer has hung up nothing more can come, so with no byte left unread only empty packets are.
int peer_has_finished(bool& end) noexcept
{
    const int events = events_on(input_fd, hung_up, 0);
    if (events < 0) {
        return errno;
    }
    int unread = 0;
    if ((events & hung_up) != 0 && ::ioctl(input_fd, FIONREAD, &unread) != 0) {
        return errno;
    }
    end = (events & hung_up) != 0 && unread == 0;
    return 0;
}

// A message socket drops what does not fit one read of a message, so each message's length is
// learnt first, and a long one is read into room made for it.
ReadResult receive_message(Input input, std::span<unsigned char> buffer) noexcept
{
    for (;;) {
        const ssize_t length
            = retried(input_fd, POLLIN, [] { return ::recv(input_fd, nullptr, 0, MSG_PEEK | MSG_TRUNC); });
        if (length < 0) {
            return {{}, errno};
        }
        const auto size = static_cast<std::size_t>(length);
        const std::span<unsigned char> into = size <= buffer.size() ? buffer : long_message_buffer(size);
        if (into.empty()) {
            return {{}, ENOMEM};
        }
        const ReadResult taken = take_message(into);
        if (taken.error != 0 || !taken.data.empty() || input != Input::sequenced_packets) {
            return taken;
        }
        bool end = false;
        if (const int error = peer_has_finished(end); error != 0 || end) {
            return {{}, error};
        }
    }
}

bool same_inode(const struct stat& input, const struct stat& output) noexcept
{
    return input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

bool same_file(const struct stat& input, const struct stat& output) noexcept
{
    if (S_ISREG(input.st_mode) && S_ISREG(output.st_mode)) {
        return same_inode(input, output);
    }
    return S_ISBLK(input.st_mode) && S_ISBLK(output.st_mode) && input.st_rdev == output.st_rdev;
}

// File status flags belong to the open file description, not to the descriptor, so a flag set
// through one descriptor shows through the other exactly when the two share a description.
// O_NONBLOCK means nothing to a file or a block device, so setting it for a moment changes
// nothing; with every signal held off meanwhile, only SIGKILL can leave it set on a description
// that our caller still holds.
bool flag_shows_through(int output_flags) noexcept
{
    sigset_t all;
    sigset_t caller_mask;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &caller_mask);
    const int before = ::fcntl(input_fd, F_GETFL);
    const bool set = ::fcntl(output_fd, F_SETFL, output_flags ^ O_NONBLOCK) == 0;
    const int after = ::fcntl(input_fd, F_GETFL);
    if (set) {
        ::fcntl(output_fd, F_SETFL, output_flags);
    }
    sigprocmask(SIG_SETMASK, &caller_mask, nullptr);
    return !set || before < 0 || after < 0 || ((before ^ after) & O_NONBLOCK) != 0;
}

// Linux's kcmp tells without changing anything; container sandboxes often forbid it.
bool share_description(int output_flags) noexcept
{
#ifdef SYS_kcmp
    const pid_t self = ::getpid();
    const long order = ::syscall(SYS_kcmp, self, self, KCMP_FILE, input_fd, output_fd);
    if (order >= 0) {
        return order == 0;
    }
    if (errno != ENOSYS && errno != EPERM) {
        return true;
    }
#endif
    return flag_shows_through(output_flags);
}

#ifdef __linux__

constexpr std::size_t netlink_aligned(std::size_t size) noexcept
{
    return (size + NLMSG_ALIGNTO - 1) & ~std::size_t{NLMSG_ALIGNTO - 1};
}

// The peer in a reply about one Unix socket: an attribute after the message that names it.
ino_t peer_in_reply(std::span<const unsigned char> reply, ino_t socket) noexcept
{
    nlmsghdr header{};
    unix_diag_msg about{};
    constexpr std::size_t attributes_at = netlink_aligned(sizeof header) + netlink_aligned(sizeof about);
    if (reply.size() < attributes_at) {
        return 0;
    }
    std::memcpy(&header, reply.data(), sizeof header);
    std::memcpy(&about, reply.subspan(netlink_aligned(sizeof header)).data(), sizeof about);
    if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY || header.nlmsg_len > reply.size() || about.udiag_ino != socket) {
        return 0;
    }
    for (std::size_t at = attributes_at; at + sizeof(nlattr) <= header.nlmsg_len;) {
        nlattr attribute{};
        std::memcpy(&attribute, reply.subspan(at).data(), sizeof attribute);
        if (attribute.nla_len < sizeof attribute || at + attribute.nla_len > header.nlmsg_len) {
            return 0;
        }
        std::uint32_t peer = 0;
        if (attribute.nla_type == UNIX_DIAG_PEER && attribute.nla_len >= sizeof attribute + sizeof peer) {
            std::memcpy(&peer, reply.subspan(at + netlink_aligned(sizeof attribute)).data(), sizeof peer);
            return peer;
        }
        at += netlink_aligned(attribute.nla_len);
    }
    return 0;
}

// The inode of the socket at the other end of a Unix socket, asked of Linux's sock_diag by the
// socket's inode; 0 where that cannot be told: another kind of socket, one of another network
// namespace, or a system without sock_diag for Unix sockets.
ino_t unix_peer(ino_t socket) noexcept
{
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_UNIX;
    query.request.udiag_states = ~0U;
    query.request.udiag_ino = static_cast<std::uint32_t>(socket);
    query.request.udiag_show = UDIAG_SHOW_PEER;
    query.request.udiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.udiag_cookie[1] = INET_DIAG_NOCOOKIE;
    const int netlink = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink < 0) {
        return 0;
    }
    // The kernel answers within the send, so the reply is there to take without waiting.
    alignas(nlmsghdr) std::array<unsigned char, 512> reply{};
    ssize_t got = -1;
    if (::send(netlink, &query, sizeof query, 0) == static_cast<ssize_t>(sizeof query)) {
        got = ::recv(netlink, reply.data(), reply.size(), MSG_DONTWAIT);
    }
    ::close(netlink);
    return got <= 0 ? 0 : peer_in_reply(std::span(reply).first(static_cast<std::size_t>(got)), socket);
}

#else

ino_t unix_peer(ino_t /*socket*/) noexcept
{
    return 0;
}

#endif

// A socket's own address or its peer's; size 0 where it has none.
struct Address {
    sockaddr_storage bytes{};
    socklen_t size = 0;
};

Address address_of(int fd, int (*ask)(int, sockaddr*, socklen_t*)) noexcept
{
    Address address;
    socklen_t size = sizeof address.bytes;
    if (ask(fd, reinterpret_cast<sockaddr*>(&address.bytes), &size) == 0) {
        address.size = size;
    }
    return address;
}

bool same_address(const Address& one, const Address& other) noexcept
{
    return one.size != 0 && one.size == other.size && std::memcmp(&one.bytes, &other.bytes, one.size) == 0;
}

// What is written to the output socket is read from the input socket: the output's peer is the
// input, which may be the output itself, as a datagram socket may be connected to itself. A
// network socket's peer is told by its address: the input's own, where the input takes what comes
// from the output's (it is connected to that, or to nothing).
bool output_reaches_input(ino_t input, ino_t output) noexcept
{
    const Address output_peer = address_of(output_fd, ::getpeername);
    if (output_peer.bytes.ss_family != AF_INET && output_peer.bytes.ss_family != AF_INET6) {
        return unix_peer(output) == input;
    }
    const Address input_peer = address_of(input_fd, ::getpeername);
    return same_address(output_peer, address_of(input_fd, ::getsockname))
        && (input_peer.size == 0 || same_address(input_peer, address_of(output_fd, ::getsockname)));
}

} // namespace

// Converting a file in place through two descriptions (harlune < f 1<> f) is safe: every byte
// is written at or before where it was read, so writing never passes reading. Where no input is
// left to read, nothing is written. A block device's size is not in st_size, so it is taken to
// have input left.
bool output_overwrites_input() noexcept
{
    struct stat input {};
    struct stat output {};
    if (::fstat(input_fd, &input) != 0 || ::fstat(output_fd, &output) != 0) {
        return false;
    }
    // What goes into a FIFO or pipe that is also the input comes back as input, for ever, as it
    // does through a socket whose peer is the input.
    if (S_ISFIFO(input.st_mode) && S_ISFIFO(output.st_mode)) {
        return same_inode(input, output);
    }
    if (S_ISSOCK(input.st_mode) && S_ISSOCK(output.st_mode)) {
        return output_reaches_input(input.st_ino, output.st_ino);
    }
    if (!same_file(input, output)) {
        return false;
    }
    const int output_flags = ::fcntl(output_fd, F_GETFL);
    if (output_flags < 0) {
        return true;
    }
    const off_t read_at = ::lseek(input_fd, 0, SEEK_CUR);
    const off_t write_at = ::lseek(output_fd, 0, SEEK_CUR);
    // harlune < f > f: the shell has emptied f to open it. Its text is gone, but a script must not
    // take the run for a success.
    const bool emptied_by_shell = S_ISREG(output.st_mode) && output.st_size == 0
        && (output_flags & (O_ACCMODE | O_APPEND)) == O_WRONLY && read_at == 0 && write_at == 0;
    const bool input_left = !S_ISREG(input.st_mode) || read_at < input.st_size;
    return emptied_by_shell
        || (input_left && ((output_flags & O_APPEND) != 0 || write_at > read_at || share_description(output_flags)));
}

Input prepare_streams() noexcept
{
#ifdef __CYGWIN__
    // Cygwin, the program's Windows target of record, builds this file; a stream on a text-mode
    // mount would have each 10 written as 13 10.
    setmode(input_fd, O_BINARY);
    setmode(output_fd, O_BINARY);
#endif
#ifdef F_SETPIPE_SZ
    // Measured on Linux: with room for 256 KiB, one block, a pipe carries this program's output
    // 1.5 times as fast as with the default 64 KiB, and 1 MiB is no faster. The room counts
    // against a limit per user, so it is kept to that. Where the system says no, the default
    // serves. F_GETPIPE_SZ fails on anything but a pipe.
    constexpr int wanted_pipe_size = 256 * 1024;
    if (const int size = ::fcntl(output_fd, F_GETPIPE_SZ); size >= 0 && size < wanted_pipe_size) {
        ::fcntl(output_fd, F_SETPIPE_SZ, wanted_pipe_size);
    }
#endif
    int type = 0;
    socklen_t type_size = sizeof type;
    if (::getsockopt(input_fd, SOL_SOCKET, SO_TYPE, &type, &type_size) != 0) {
        return Input::stream;
    }
    return type == SOCK_DGRAM ? Input::datagrams : type == SOCK_SEQPACKET ? Input::sequenced_packets : Input::stream;
}

bool input_is_terminal() noexcept
{
    return ::isatty(input_fd) == 1;
}

ReadResult read_input(Input input, std::span<unsigned char> buffer) noexcept
{
    if (input != Input::stream) {
        return receive_message(input, buffer);
    }
    const ssize_t got = retried(input_fd, POLLIN, [buffer] { return ::read(input_fd, buffer.data(), buffer.size()); });
    if (got < 0) {
        return {{}, errno};
    }
    return {buffer.first(static_cast<std::size_t>(got)), 0};
}

WriteResult write_some(Output output, std::span<const std::byte> data) noexcept
{
    const int fd = output == Output::converted ? output_fd : diagnostic_fd;
    const ssize_t written = retried(fd, POLLOUT, [fd, data] { return ::write(fd, data.data(), data.size()); });
    if (written < 0) {
        return {0, errno};
    }
    return {static_cast<std::size_t>(written), 0};
}

// Some file systems (NFS among them) report a failed write only when the file is closed.
// EBADF means standard output was closed from the start and nothing was written to it;
// after EINTR the descriptor is gone on Linux and retrying could close another.
int close_output() noexcept
{
    if (::close(output_fd) != 0 && errno != EBADF && errno != EINTR) {
        return errno;
    }
    return 0;
}

} // namespace harlune
