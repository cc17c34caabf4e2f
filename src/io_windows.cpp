#include "io.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>

#include <fcntl.h>
#include <io.h>

namespace harlune {

namespace {

constexpr int input_fd = 0;
constexpr int output_fd = 1;
constexpr int diagnostic_fd = 2;

unsigned int chunk_size(std::size_t size) noexcept
{
    return static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
}

int write_all(int fd, std::span<const std::byte> data) noexcept
{
    while (!data.empty()) {
        const int written = ::_write(fd, data.data(), chunk_size(data.size()));
        if (written > 0) {
            data = data.subspan(static_cast<std::size_t>(written));
        } else if (written == 0) {
            return ENOSPC;
        } else {
            return errno;
        }
    }
    return 0;
}

} // namespace

// cmd opens a file that it redirects without sharing it for writing, so harlune < f >> f fails
// there with a sharing violation before the program starts.
bool output_overwrites_input() noexcept
{
    return false;
}

// In text mode the C runtime would write 13 10 for each 10 and end the input at byte 26.
Input prepare_streams() noexcept
{
    ::_setmode(input_fd, _O_BINARY);
    ::_setmode(output_fd, _O_BINARY);
    return Input::stream;
}

bool input_is_terminal() noexcept
{
    return ::_isatty(input_fd) != 0;
}

ReadResult read_input(Input /*input*/, std::span<unsigned char> buffer) noexcept
{
    const int got = ::_read(input_fd, buffer.data(), chunk_size(buffer.size()));
    if (got < 0) {
        return {{}, errno};
    }
    return {buffer.first(static_cast<std::size_t>(got)), 0};
}

int write_output(std::span<const unsigned char> data) noexcept
{
    return write_all(output_fd, std::as_bytes(data));
}

// EBADF means standard output was closed from the start and nothing was written to it.
int close_output() noexcept
{
    if (::_close(output_fd) != 0 && errno != EBADF) {
        return errno;
    }
    return 0;
}

void write_diagnostic(std::span<const char> text) noexcept
{
    write_all(diagnostic_fd, std::as_bytes(text));
}

} // namespace harlune
