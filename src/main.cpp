#include "convert.hpp"
#include "io.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>

namespace {

// Measured: into a pipe, small blocks let this program and its reader run side by side;
// elsewhere, large blocks save system calls.
constexpr std::size_t pipe_block_size = std::size_t{32} * 1024;
constexpr std::size_t file_block_size = std::size_t{256} * 1024;

// The whole line goes out in one write, so it is not interleaved with other programs' messages.
int fail(const char* what, int error) noexcept
{
    std::array<char, 256> line{};
    const int length = std::snprintf(line.data(), line.size(), "harlune: %s: %s\n", what, std::strerror(error));
    const std::size_t size = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), line.size() - 1);
    harlune::write_diagnostic(std::span(line).first(size));
    return 1;
}

} // namespace

int main()
{
    harlune::prepare_streams();
    alignas(64) static std::array<unsigned char, file_block_size> buffer;
    const auto room = std::span(buffer).first(harlune::output_is_pipe() ? pipe_block_size : file_block_size);
    for (;;) {
        const auto [size, error] = harlune::read_input(room);
        if (error != 0) {
            return fail("read error", error);
        }
        if (size == 0) {
            break;
        }
        const auto block = room.first(size);
        harlune::to_ascii(block);
        if (const int write_error = harlune::write_output(block); write_error != 0) {
            return fail("write error", write_error);
        }
    }
    if (const int close_error = harlune::close_output(); close_error != 0) {
        return fail("write error", close_error);
    }
    return 0;
}
