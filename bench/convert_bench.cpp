// Throughput of each conversion path that this build has, against memcpy over the same in-cache
// buffer.

#include "convert.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// Bytes on a cache-line boundary, as the program's own buffer is, so that runs compare fairly.
class Aligned {
public:
    explicit Aligned(std::size_t size) : storage_(size + alignment)
    {
        void* start = storage_.data();
        std::size_t room = storage_.size();
        bytes_ = {static_cast<unsigned char*>(std::align(alignment, size, start, room)), size};
    }
    std::span<unsigned char> bytes() { return bytes_; }

private:
    static constexpr std::size_t alignment = 64;
    std::vector<unsigned char> storage_;
    std::span<unsigned char> bytes_;
};

Aligned random_bytes(std::size_t size)
{
    std::mt19937 random(1);
    std::uniform_int_distribution<int> byte(0, 255);
    Aligned buffer(size);
    std::ranges::generate(buffer.bytes(), [&] { return static_cast<unsigned char>(byte(random)); });
    return buffer;
}

// Upper-case words and numbers, with an end of line every few dozen bytes and a tab now and then.
Aligned text_like_bytes(std::size_t size)
{
    std::mt19937 random(2);
    std::uniform_int_distribution<int> pick(0, 99);
    Aligned buffer(size);
    for (unsigned char& b : buffer.bytes()) {
        const int p = pick(random);
        b = p < 3    ? harlune::atascii_end_of_line
            : p < 4  ? harlune::atascii_tab
            : p < 20 ? ' '
                     : static_cast<unsigned char>('A' + p % 26);
    }
    return buffer;
}

// No path branches on the data, so converting the same buffer again measures it fairly.
void convert(benchmark::State& state, harlune::ConversionPath path, Aligned (*make)(std::size_t))
{
    Aligned buffer = make(static_cast<std::size_t>(state.range(0)));
    const std::span<unsigned char> text = buffer.bytes();
    for (auto _ : state) {
        path.convert(text);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void copy(benchmark::State& state)
{
    Aligned from = random_bytes(static_cast<std::size_t>(state.range(0)));
    Aligned to(from.bytes().size());
    for (auto _ : state) {
        std::memcpy(to.bytes().data(), from.bytes().data(), from.bytes().size());
        benchmark::DoNotOptimize(to.bytes().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(16 << 10)->Arg(128 << 10)->Arg(1 << 20);
}

} // namespace

int main(int argc, char** argv)
{
    for (const harlune::ConversionPath& path : harlune::conversion_paths()) {
        const std::string name = std::string("convert/") + path.name;
        benchmark::RegisterBenchmark((name + "/random").c_str(), convert, path, random_bytes)->Apply(sizes);
        benchmark::RegisterBenchmark((name + "/text").c_str(), convert, path, text_like_bytes)->Apply(sizes);
    }
    benchmark::RegisterBenchmark("copy", copy)->Apply(sizes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
