#include "io.hpp"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A descriptor left in non-blocking mode by whoever started us is waited on, not failed.
int wait_until_ready(int fd, short events) noexcept
{
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, -1) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int write_all(int fd, std::span<const std::byte> data) noexcept
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written > 0) {
            data = data.subspan(static_cast<std::size_t>(written));
        } else if (written == 0) {
            return ENOSPC;
        } else if (would_block(errno)) {
            if (const int error = wait_until_ready(fd, POLLOUT); error != 0) {
                return error;
            }
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

} // namespace

void prepare_streams() noexcept
{
#ifdef __CYGWIN__
    setmode(input_fd, O_BINARY);
    setmode(output_fd, O_BINARY);
#endif
#ifdef F_SETPIPE_SZ
    // Measured on Linux: with room for 1 MiB, a pipe carries this program's output at twice
    // the speed of the default 64 KiB. Where the system says no, the default serves.
    // F_GETPIPE_SZ fails on anything but a pipe.
    constexpr int wanted_pipe_size = 1024 * 1024;
    if (const int size = ::fcntl(output_fd, F_GETPIPE_SZ); size >= 0 && size < wanted_pipe_size) {
        ::fcntl(output_fd, F_SETPIPE_SZ, wanted_pipe_size);
    }
#endif
}

bool output_is_pipe() noexcept
{
    struct stat status {};
    return ::fstat(output_fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

ReadResult read_input(std::span<unsigned char> buffer) noexcept
{
    for (;;) {
        const ssize_t got = ::read(input_fd, buffer.data(), buffer.size());
        if (got >= 0) {
            return {static_cast<std::size_t>(got), 0};
        }
        if (would_block(errno)) {
            if (const int error = wait_until_ready(input_fd, POLLIN); error != 0) {
                return {0, error};
            }
        } else if (errno != EINTR) {
            return {0, errno};
        }
    }
}

int write_output(std::span<const unsigned char> data) noexcept
{
    return write_all(output_fd, std::as_bytes(data));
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

void write_diagnostic(std::span<const char> text) noexcept
{
    write_all(diagnostic_fd, std::as_bytes(text));
}

} // namespace harlune
