// Preloaded into the program under test (LD_PRELOAD, glibc), this makes chosen calls fail in
// chosen ways, for the paths that the system cannot be made to take on demand. Each is chosen
// by a variable in the program's environment:
//
//   HARLUNE_FAULT_READ=EIO@2         the second read of standard input fails with EIO
//   HARLUNE_FAULT_RECV=EINTR/2       every second recv or recvmsg from standard input, from the
//                                    first, fails
//   HARLUNE_FAULT_RECV=short:9@2     the second receive of a message (no peek) from standard input
//                                    gets room for 9 bytes only, so the system cuts the message
//   HARLUNE_FAULT_WRITE=short:1,7    writes to standard output pass at most 1, then 7 bytes, cycled
//   HARLUNE_FAULT_WRITE=zero         writes to standard output return 0
//   HARLUNE_FAULT_POLL=EINTR         every poll fails with EINTR
//   HARLUNE_FAULT_CLOSE=EIO          closing standard output closes it, then fails with EIO
//   HARLUNE_FAULT_FCNTL=EINVAL       setting standard output's status flags fails
//   HARLUNE_FAULT_FCNTL=SIGTERM@1    the first setting of those flags is made, then SIGTERM is
//                                    raised
//   HARLUNE_FAULT_GETFL=EBADF@2      the second reading of standard input's or output's status
//                                    flags fails
//   HARLUNE_FAULT_IOCTL=EIO          every ioctl on standard input fails
//   HARLUNE_FAULT_KCMP=ENOSYS        the kcmp system call fails
//   HARLUNE_FAULT_FSTAT=other-device standard output's fstat reports another device
//   HARLUNE_FAULT_FSTAT=character-device  standard output's fstat reports a block device as
//                                    the character device with its numbers
//   HARLUNE_FAULT_REALLOC=ENOMEM     realloc fails
//
// A fault without @N or /N strikes every call. Each fault that strikes is logged, as its name on
// a line, to the file HARLUNE_FAULT_LOG names, so that a test can tell that it fired. A variable
// that this library does not know, or cannot read, stops the program with status 125.

#include "preload.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

namespace preload = harlune::preload;

enum class Call : std::size_t { read, recv, write, poll, close, fcntl, getfl, ioctl, kcmp, fstat, realloc, count };

constexpr std::array<std::string_view, static_cast<std::size_t>(Call::count)> call_names{
    "READ", "RECV", "WRITE", "POLL", "CLOSE", "FCNTL", "GETFL", "IOCTL", "KCMP", "FSTAT", "REALLOC"};

enum class Kind { none, error, zero, cuts, other_device, character_device, sigterm };

struct Fault {
    Kind kind = Kind::none;
    int error = 0;
    std::array<std::size_t, 8> cuts{};
    std::size_t cut_count = 0;
    unsigned long at = 0;
    unsigned long every = 0;
    unsigned long calls = 0;
    std::size_t next_cut = 0;
};

// Set once, by configure(), before the program's main runs.
struct Faults {
    std::array<Fault, static_cast<std::size_t>(Call::count)> of{};
    const char* log = nullptr;
};

Faults& faults()
{
    static Faults all;
    return all;
}

using preload::real;
using preload::real_write;
using preload::refuse;

// Where off_t is wider than long, the C library's headers name the 64-bit calls, as the program
// calls them.
constexpr bool large_file_calls = sizeof(off_t) > sizeof(long);
constexpr const char* fcntl_name = large_file_calls ? "fcntl64" : "fcntl";
constexpr const char* fstat_name = large_file_calls ? "fstat64" : "fstat";

int error_named(std::string_view name)
{
    constexpr std::array<std::pair<std::string_view, int>, 9> names{
        {{"EINTR", EINTR}, {"EIO", EIO}, {"ENOSPC", ENOSPC}, {"ENOMEM", ENOMEM}, {"ENOSYS", ENOSYS}, {"EPERM", EPERM},
            {"EINVAL", EINVAL}, {"EBADF", EBADF}, {"EMSGSIZE", EMSGSIZE}}};
    for (const auto& [known, error] : names) {
        if (name == known) {
            return error;
        }
    }
    return 0;
}

// A whole number, all of text, or 0.
unsigned long number(std::string_view text)
{
    unsigned long value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return 0;
        }
        value = value * 10 + static_cast<unsigned long>(digit - '0');
    }
    return value;
}

bool parse(std::string_view text, Fault& fault)
{
    if (const auto mark = text.find_first_of("@/"); mark != std::string_view::npos) {
        const unsigned long count = number(text.substr(mark + 1));
        if (count == 0) {
            return false;
        }
        (text[mark] == '@' ? fault.at : fault.every) = count;
        text = text.substr(0, mark);
    }
    if (text == "zero") {
        fault.kind = Kind::zero;
    } else if (text == "other-device") {
        fault.kind = Kind::other_device;
    } else if (text == "character-device") {
        fault.kind = Kind::character_device;
    } else if (text == "SIGTERM") {
        fault.kind = Kind::sigterm;
    } else if (text.starts_with("short:")) {
        fault.kind = Kind::cuts;
        for (text.remove_prefix(6); fault.cut_count < fault.cuts.size();) {
            const auto comma = text.find(',');
            const std::size_t cut = number(text.substr(0, comma));
            if (cut == 0) {
                return false;
            }
            fault.cuts[fault.cut_count++] = cut;
            if (comma == std::string_view::npos) {
                return true;
            }
            text.remove_prefix(comma + 1);
        }
        return false;
    } else {
        fault.kind = Kind::error;
        fault.error = error_named(text);
        return fault.error != 0;
    }
    return true;
}

__attribute__((constructor)) void configure()
{
    faults().log = preload::configure(
        call_names, [](std::size_t call, std::string_view value) { return parse(value, faults().of[call]); });
}

bool strikes(Call call, Kind kind)
{
    Fault& fault = faults().of[static_cast<std::size_t>(call)];
    if (fault.kind != kind) {
        return false;
    }
    const unsigned long count = ++fault.calls;
    if (fault.at != 0 ? count != fault.at : fault.every != 0 && (count - 1) % fault.every != 0) {
        return false;
    }
    preload::log_strike(faults().log, call_names[static_cast<std::size_t>(call)]);
    return true;
}

const Fault& fault_of(Call call)
{
    return faults().of[static_cast<std::size_t>(call)];
}

// Fails the call with its fault's error number; true when it struck.
bool failed(Call call)
{
    if (!strikes(call, Kind::error)) {
        return false;
    }
    errno = fault_of(call).error;
    return true;
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, std::size_t count)
{
    static auto* const next = real<ssize_t(int, void*, std::size_t)>("read");
    if (fd == STDIN_FILENO && failed(Call::read)) {
        return -1;
    }
    return next(fd, buffer, count);
}

// The room that a receive of a message from standard input is given: count, or less where a
// fault cuts it.
std::size_t receive_room(int fd, std::size_t count, int flags)
{
    if (fd != STDIN_FILENO || (flags & MSG_PEEK) != 0 || !strikes(Call::recv, Kind::cuts)) {
        return count;
    }
    const std::size_t cut = fault_of(Call::recv).cuts[0];
    return count < cut ? count : cut;
}

ssize_t recv(int fd, void* buffer, std::size_t count, int flags)
{
    static auto* const next = real<ssize_t(int, void*, std::size_t, int)>("recv");
    if (fd == STDIN_FILENO && failed(Call::recv)) {
        return -1;
    }
    return next(fd, buffer, receive_room(fd, count, flags), flags);
}

ssize_t recvmsg(int fd, msghdr* message, int flags)
{
    static auto* const next = real<ssize_t(int, msghdr*, int)>("recvmsg");
    if (fd == STDIN_FILENO && failed(Call::recv)) {
        return -1;
    }
    if (message->msg_iovlen != 1) {
        return next(fd, message, flags);
    }
    iovec* const given = message->msg_iov;
    iovec room{given->iov_base, receive_room(fd, given->iov_len, flags)};
    message->msg_iov = &room;
    const ssize_t result = next(fd, message, flags);
    message->msg_iov = given;
    return result;
}

ssize_t write(int fd, const void* data, std::size_t count)
{
    if (fd != STDOUT_FILENO) {
        return real_write(fd, data, count);
    }
    if (strikes(Call::write, Kind::zero)) {
        return 0;
    }
    if (strikes(Call::write, Kind::cuts)) {
        Fault& fault = faults().of[static_cast<std::size_t>(Call::write)];
        const std::size_t cut = fault.cuts[fault.next_cut++ % fault.cut_count];
        return real_write(fd, data, count < cut ? count : cut);
    }
    if (failed(Call::write)) {
        return -1;
    }
    return real_write(fd, data, count);
}

int poll(pollfd* fds, nfds_t count, int timeout)
{
    static auto* const next = real<int(pollfd*, nfds_t, int)>("poll");
    if (failed(Call::poll)) {
        return -1;
    }
    return next(fds, count, timeout);
}

int close(int fd)
{
    static auto* const next = real<int(int)>("close");
    const int result = next(fd);
    if (fd == STDOUT_FILENO && failed(Call::close)) {
        return -1;
    }
    return result;
}

// The argument is taken and handed on as glibc's own fcntl does, through a variadic call: on
// some processors (64-bit POWER) a variadic function may store into its caller's frame.
int fcntl(int fd, int command, ...)
{
    static auto* const next = real<int(int, int, ...)>(fcntl_name);
    std::va_list arguments;
    va_start(arguments, command);
    void* const argument = va_arg(arguments, void*);
    va_end(arguments);
    if (fd == STDOUT_FILENO && command == F_SETFL && failed(Call::fcntl)) {
        return -1;
    }
    if ((fd == STDIN_FILENO || fd == STDOUT_FILENO) && command == F_GETFL && failed(Call::getfl)) {
        return -1;
    }
    const int result = next(fd, command, argument);
    if (fd == STDOUT_FILENO && command == F_SETFL && strikes(Call::fcntl, Kind::sigterm)) {
        ::raise(SIGTERM);
    }
    return result;
}

int ioctl(int fd, unsigned long request, ...) noexcept
{
    static auto* const next = real<int(int, unsigned long, ...)>("ioctl");
    std::va_list arguments;
    va_start(arguments, request);
    void* const argument = va_arg(arguments, void*);
    va_end(arguments);
    if (fd == STDIN_FILENO && failed(Call::ioctl)) {
        return -1;
    }
    return next(fd, request, argument);
}

long syscall(long number, ...)
{
    static auto* const next = real<long(long, ...)>("syscall");
    std::va_list arguments;
    va_start(arguments, number);
    std::array<long, 6> a{};
    for (long& argument : a) {
        argument = va_arg(arguments, long);
    }
    va_end(arguments);
    if (number == SYS_kcmp && failed(Call::kcmp)) {
        return -1;
    }
    return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int fstat(int fd, struct stat* status)
{
    static auto* const next = real<int(int, struct stat*)>(fstat_name);
    const int result = next(fd, status);
    if (result == 0 && fd == STDOUT_FILENO && strikes(Call::fstat, Kind::other_device)) {
        ++status->st_dev;
    }
    if (result == 0 && fd == STDOUT_FILENO && S_ISBLK(status->st_mode)
        && strikes(Call::fstat, Kind::character_device)) {
        status->st_mode = S_IFCHR | (status->st_mode & static_cast<mode_t>(~S_IFMT));
    }
    return result;
}

void* realloc(void* memory, std::size_t size)
{
    static auto* const next = real<void*(void*, std::size_t)>("realloc");
    if (failed(Call::realloc)) {
        return nullptr;
    }
    return next(memory, size);
}

// With _FORTIFY_SOURCE, a call whose buffer size the compiler knows goes to a checking variant,
// which only the C library may name.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
ssize_t __read_chk(int fd, void* buffer, std::size_t count, std::size_t /*buffer_size*/)
{
    return read(fd, buffer, count);
}

ssize_t __recv_chk(int fd, void* buffer, std::size_t count, std::size_t /*buffer_size*/, int flags)
{
    return recv(fd, buffer, count, flags);
}

int __poll_chk(pollfd* fds, nfds_t count, int timeout, std::size_t /*fds_size*/)
{
    return poll(fds, count, timeout);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

} // extern "C"
