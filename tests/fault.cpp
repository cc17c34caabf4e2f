// Preloaded into the program under test (LD_PRELOAD, glibc), this makes chosen calls of read,
// write, poll and close fail in chosen ways, for the error paths that the system cannot be made
// to take on demand. Each call is chosen by a variable in the program's environment:
//
//   HARLUNE_FAULT_READ=EIO@2       the second read of standard input fails with EIO
//   HARLUNE_FAULT_WRITE=EINTR/2    every second write to standard output, from the first, fails
//   HARLUNE_FAULT_WRITE=short:1,7  writes to standard output pass at most 1, then 7 bytes, cycled
//   HARLUNE_FAULT_WRITE=zero       writes to standard output return 0
//   HARLUNE_FAULT_POLL=EINTR/2     every second poll, from the first, fails with EINTR
//   HARLUNE_FAULT_CLOSE=EIO        closing standard output closes it, then fails with EIO
//
// A fault without @N or /N strikes every call.

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct Fault {
    int error = 0;
    bool zero = false;
    std::array<std::size_t, 8> cuts{};
    std::size_t cut_count = 0;
    unsigned long at = 0;
    unsigned long every = 0;
    unsigned long calls = 0;
    std::size_t next_cut = 0;
};

int error_named(std::string_view name)
{
    constexpr std::array<std::pair<std::string_view, int>, 3> names{
        {{"EINTR", EINTR}, {"EIO", EIO}, {"ENOSPC", ENOSPC}}};
    for (const auto& [known, error] : names) {
        if (name == known) {
            return error;
        }
    }
    return 0;
}

Fault parse(const char* variable)
{
    Fault fault;
    const char* value = std::getenv(variable);
    if (value == nullptr) {
        return fault;
    }
    std::string_view text(value);
    if (const auto mark = text.find_first_of("@/"); mark != std::string_view::npos) {
        const unsigned long count = std::strtoul(value + mark + 1, nullptr, 10);
        (text[mark] == '@' ? fault.at : fault.every) = count;
        text = text.substr(0, mark);
    }
    if (text == "zero") {
        fault.zero = true;
    } else if (text.starts_with("short:")) {
        for (const char* next = value + 6; fault.cut_count < fault.cuts.size(); ++next) {
            char* end = nullptr;
            fault.cuts[fault.cut_count++] = std::strtoul(next, &end, 10);
            if (*end != ',') {
                break;
            }
            next = end;
        }
    } else {
        fault.error = error_named(text);
    }
    return fault;
}

bool strikes(Fault& fault)
{
    if (fault.error == 0 && !fault.zero && fault.cut_count == 0) {
        return false;
    }
    const unsigned long call = ++fault.calls;
    if (fault.at != 0) {
        return call == fault.at;
    }
    return fault.every == 0 || (call - 1) % fault.every == 0;
}

template <class Function>
Function* real(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, std::size_t count)
{
    static Fault fault = parse("HARLUNE_FAULT_READ");
    static auto* const next = real<ssize_t(int, void*, std::size_t)>("read");
    if (fd == STDIN_FILENO && strikes(fault) && fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    return next(fd, buffer, count);
}

ssize_t write(int fd, const void* data, std::size_t count)
{
    static Fault fault = parse("HARLUNE_FAULT_WRITE");
    static auto* const next = real<ssize_t(int, const void*, std::size_t)>("write");
    if (fd != STDOUT_FILENO || !strikes(fault)) {
        return next(fd, data, count);
    }
    if (fault.zero) {
        return 0;
    }
    if (fault.cut_count != 0) {
        const std::size_t cut = fault.cuts[fault.next_cut++ % fault.cut_count];
        return next(fd, data, count < cut ? count : cut);
    }
    errno = fault.error;
    return -1;
}

int poll(pollfd* fds, nfds_t count, int timeout)
{
    static Fault fault = parse("HARLUNE_FAULT_POLL");
    static auto* const next = real<int(pollfd*, nfds_t, int)>("poll");
    if (strikes(fault) && fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    return next(fds, count, timeout);
}

int close(int fd)
{
    static Fault fault = parse("HARLUNE_FAULT_CLOSE");
    static auto* const next = real<int(int)>("close");
    const int result = next(fd);
    if (fd == STDOUT_FILENO && strikes(fault) && fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    return result;
}

} // extern "C"
