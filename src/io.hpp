#pragma once

// The platform seam: the program's only contact with its standard streams.
// What can fail returns 0 or the system's error number (errno).

#include <cstddef>
#include <span>

namespace harlune {

struct ReadResult {
    std::size_t size; // 0 with error 0 means end of input
    int error;
};

// Before the first read: binary mode where the system has a text mode, and a larger
// pipe buffer where the system allows one.
void prepare_streams() noexcept;
// True when standard output is the very file that standard input reads, placed so that what is
// written would overwrite input not yet read or be read again as input.
bool output_overwrites_input() noexcept;
ReadResult read_input(std::span<unsigned char> buffer) noexcept;
int write_output(std::span<const unsigned char> data) noexcept;
int close_output() noexcept;
void write_diagnostic(std::span<const char> text) noexcept;

} // namespace harlune
