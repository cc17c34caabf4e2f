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

// File status flags belong to the open file description, not to the descriptor, so a flag set
// through one descriptor shows through the other exactly when the two share a description.
// O_NONBLOCK means nothing to a regular file, so setting it for a moment changes nothing.
// (Linux's kcmp would tell the same without the toggle, but container sandboxes often forbid it.)
bool share_description(int output_flags) noexcept
{
    const int before = ::fcntl(input_fd, F_GETFL);
    if (::fcntl(output_fd, F_SETFL, output_flags ^ O_NONBLOCK) != 0) {
        return true;
    }
    const int after = ::fcntl(input_fd, F_GETFL);
    ::fcntl(output_fd, F_SETFL, output_flags);
    return before < 0 || after < 0 || ((before ^ after) & O_NONBLOCK) != 0;
}

} // namespace

// Converting a file in place through two descriptions (harlune < f 1<> f) is safe: every byte
// is written at or before where it was read, so writing never passes reading.
bool output_overwrites_input() noexcept
{
    struct stat input {};
    struct stat output {};
    if (::fstat(input_fd, &input) != 0 || ::fstat(output_fd, &output) != 0 || !S_ISREG(input.st_mode)
        || !S_ISREG(output.st_mode) || input.st_dev != output.st_dev || input.st_ino != output.st_ino) {
        return false;
    }
    const int output_flags = ::fcntl(output_fd, F_GETFL);
    return output_flags < 0 || (output_flags & O_APPEND) != 0 || share_description(output_flags)
        || ::lseek(output_fd, 0, SEEK_CUR) > ::lseek(input_fd, 0, SEEK_CUR);
}

void prepare_streams() noexcept
{
#ifdef __CYGWIN__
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
