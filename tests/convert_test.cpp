// The conversion rule on every path of convert.cpp, at every byte value, length and offset.

#include "convert.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <random>
#include <vector>

namespace {

unsigned char expected_ascii(unsigned char atascii)
{
    if (atascii == 155) {
        return 10;
    }
    if (atascii == 127) {
        return 9;
    }
    return atascii;
}

// The byte loop comes last, and where the processor has AVX2 its path is in the list, so that
// the tests, the fuzzer and the benchmark run it.
TEST(Convert, PathsKeepTheirContract)
{
    const auto paths = harlune::conversion_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.back().name, "bytes");
#if defined(__x86_64__) && !defined(_WIN32)
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_STREQ(paths.front().name, "avx2");
    }
#endif
}

TEST(Convert, EveryByteValue)
{
    for (std::size_t value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        EXPECT_EQ(harlune::ascii_byte(byte), expected_ascii(byte)) << "byte " << value;
    }
    for (const harlune::ConversionPath& conversion : harlune::conversion_paths()) {
        std::array<unsigned char, 256> text{};
        for (std::size_t value = 0; value < text.size(); ++value) {
            text[value] = static_cast<unsigned char>(value);
        }
        conversion.convert(text);
        for (std::size_t value = 0; value < text.size(); ++value) {
            EXPECT_EQ(text[value], expected_ascii(static_cast<unsigned char>(value)))
                << conversion.name << ", byte " << value;
        }
    }
}

// Any length at any offset, so that every split between a fast path and the bytes around it is met.
TEST(Convert, RandomLengthsAndOffsetsMatchTheRule)
{
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<unsigned char> block(4096 + 64);
    for (int round = 0; round < 4000; ++round) {
        const auto paths = harlune::conversion_paths();
        const harlune::ConversionPath& conversion = paths[static_cast<std::size_t>(round) % paths.size()];
        std::generate(block.begin(), block.end(), [&] { return static_cast<unsigned char>(byte(random)); });
        const std::vector<unsigned char> original = block;
        const std::size_t offset = random() % 64;
        const std::size_t length = round < 600 ? static_cast<std::size_t>(round / 2) : random() % 4096;
        conversion.convert(std::span(block).subspan(offset, length));
        for (std::size_t i = 0; i < block.size(); ++i) {
            const bool inside = i >= offset && i < offset + length;
            ASSERT_EQ(block[i], inside ? expected_ascii(original[i]) : original[i])
                << conversion.name << ", offset " << offset << ", length " << length << ", index " << i;
        }
    }
}

} // namespace
