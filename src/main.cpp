#include "convert.hpp"
#include "io.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

namespace {

// Every read asks for the whole buffer, wherever the output goes. Measured: smaller reads or
// writes into a pipe are no faster.
constexpr std::size_t block_size = std::size_t{256} * 1024;
// Direct I/O (O_DIRECT) needs a buffer aligned to the device's blocks: 4096 bytes covers them.
constexpr std::size_t buffer_alignment = 4096;

// For someone who typed a file name and would otherwise wait on a silent program.
constexpr std::string_view typed_input_note
    = "harlune " HARLUNE_VERSION ": arguments are ignored; reading standard input (usage: harlune < FILE > OUTPUT)\n";

// The whole line goes out in one write, so it is not interleaved with other programs' messages.
int fail(const char* what, int error = 0) noexcept
{
    std::array<char, 256> line{};
    const int length = error == 0
        ? std::snprintf(line.data(), line.size(), "harlune: %s\n", what)
        : std::snprintf(line.data(), line.size(), "harlune: %s: %s\n", what, std::strerror(error));
    const std::size_t size = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), line.size() - 1);
    harlune::write_diagnostic(std::span(line).first(size));
    return 1;
}

} // namespace

int main(int argc, char** /*argv*/)
{
    if (harlune::output_overwrites_input()) {
        return fail("input file is output file");
    }
    if (argc > 1 && harlune::input_is_terminal()) {
        harlune::write_diagnostic(typed_input_note);
    }
    const harlune::Input input = harlune::prepare_streams();
    alignas(buffer_alignment) static std::array<unsigned char, block_size> buffer;
    for (;;) {
        const auto [block, error] = harlune::read_input(input, buffer);
        if (error != 0) {
            return fail("read error", error);
        }
        if (block.empty()) {
            break;
        }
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
