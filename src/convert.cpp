#include "convert.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace harlune {

namespace {

void to_ascii_bytewise(std::span<unsigned char> text) noexcept
{
    std::ranges::transform(text, text.begin(), ascii_byte);
}

#if defined(__GNUC__)

// GCC and Clang vector extensions: the same code serves SSE2 and AVX2 on x86-64 and NEON on AArch64.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Bytes32 = unsigned char __attribute__((vector_size(32)));

template <class Bytes>
[[gnu::always_inline]] inline void to_ascii_vector_at(unsigned char* at) noexcept
{
    constexpr unsigned char end_of_line_step = atascii_end_of_line - ascii_byte(atascii_end_of_line);
    constexpr unsigned char tab_step = atascii_tab - ascii_byte(atascii_tab);
    Bytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    // A comparison yields all ones where it holds, so each step is subtracted only there.
    bytes -= (__builtin_convertvector(bytes == atascii_end_of_line, Bytes) & end_of_line_step)
        | (__builtin_convertvector(bytes == atascii_tab, Bytes) & tab_step);
    std::memcpy(at, &bytes, sizeof bytes);
}

// Inlined into its caller so that it is compiled for the caller's instruction set.
template <class Bytes>
[[gnu::always_inline]] inline void to_ascii_vectors(std::span<unsigned char> text) noexcept
{
    constexpr std::size_t width = sizeof(Bytes);
    constexpr std::size_t unrolled = 4 * width;
    unsigned char* next = text.data();
    std::size_t left = text.size();
    for (; left >= unrolled; left -= unrolled, next += unrolled) {
        to_ascii_vector_at<Bytes>(next);
        to_ascii_vector_at<Bytes>(next + width);
        to_ascii_vector_at<Bytes>(next + 2 * width);
        to_ascii_vector_at<Bytes>(next + 3 * width);
    }
    for (; left >= width; left -= width, next += width) {
        to_ascii_vector_at<Bytes>(next);
    }
    to_ascii_bytewise({next, left});
}

#endif

#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)

// Not on Windows, where GCC does not align the stack for spilled AVX registers.
[[gnu::target("avx2")]] void to_ascii_avx2(std::span<unsigned char> text) noexcept
{
    to_ascii_vectors<Bytes32>(text);
}

#endif

} // namespace

void to_ascii_portable(std::span<unsigned char> text) noexcept
{
#if defined(__GNUC__)
    to_ascii_vectors<Bytes16>(text);
#else
    to_ascii_bytewise(text);
#endif
}

void to_ascii(std::span<unsigned char> text) noexcept
{
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
    if (__builtin_cpu_supports("avx2")) {
        to_ascii_avx2(text);
        return;
    }
#endif
    to_ascii_portable(text);
}

} // namespace harlune
