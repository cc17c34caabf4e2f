// Checks every conversion path against the byte rule at every length and alignment.
// The first input byte picks the alignment; the rest is the text.

#include "convert.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t most = 1 << 16;
    if (size == 0 || size > most) {
        return 0;
    }
    const std::size_t offset = data[0] % 64;
    const std::span<const std::uint8_t> text(data + 1, size - 1);

    // Guard bytes before the text (the offset) and 64 after it show a write outside it.
    alignas(64) static std::array<unsigned char, most + 128> buffer;
    const std::span<unsigned char> used = std::span(buffer).first(offset + text.size() + 64);
    for (const harlune::ConversionPath& path : harlune::conversion_paths()) {
        std::fill(used.begin(), used.end(), 0xAA);
        std::memcpy(used.data() + offset, text.data(), text.size());
        path.convert(used.subspan(offset, text.size()));
        for (std::size_t i = 0; i < used.size(); ++i) {
            const bool inside = i >= offset && i < offset + text.size();
            if (used[i] != (inside ? harlune::ascii_byte(text[i - offset]) : 0xAA)) {
                std::abort();
            }
        }
    }
    return 0;
}
