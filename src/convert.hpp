#pragma once

#include <span>

namespace harlune {

inline constexpr unsigned char atascii_end_of_line = 155;
inline constexpr unsigned char atascii_tab = 127;

// The whole conversion: only end of line and tab differ between ATASCII text and ASCII.
constexpr unsigned char ascii_byte(unsigned char atascii) noexcept
{
    switch (atascii) {
    case atascii_end_of_line: return '\n';
    case atascii_tab: return '\t';
    default: return atascii;
    }
}

// Converts a block in place, by the fastest path that this processor runs.
void to_ascii(std::span<unsigned char> text) noexcept;

// One way of converting a block in place, named for the instructions it uses.
struct ConversionPath {
    const char* name;
    void (*convert)(std::span<unsigned char>) noexcept;
};

// Every path that this build has and this processor runs, the one to_ascii takes first and the
// byte loop last, so that the tests, the fuzzer and the benchmark can try each of them.
std::span<const ConversionPath> conversion_paths() noexcept;

} // namespace harlune
