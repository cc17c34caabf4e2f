// Packs disk images into DCM archives for the tests (dcm_packer.hpp).

#include "dcm_packer.hpp"
#include "test_bytes.hpp"

#include <algorithm>
#include <array>

namespace harlune::test {
namespace {

using Record = std::vector<unsigned char>; // the type, then the data

// Runs of one byte at least this long are worth a block of their own in a record of type $43.
constexpr std::size_t shortest_run = 4;

std::size_t run_at(std::span<const unsigned char> sector, std::size_t at)
{
    std::size_t end = at;
    while (end < sector.size() && sector[end] == sector[at]) {
        ++end;
    }
    return end - at;
}

// An offset as a record keeps it: the sector's end as 0.
unsigned char offset(std::size_t at, std::size_t size)
{
    return static_cast<unsigned char>(at == size ? 0 : at);
}

// The candidates for sector after previous; the first always fits.
std::vector<Record> records_for(std::span<const unsigned char> sector, std::span<const unsigned char> previous)
{
    const std::size_t size = sector.size();
    std::vector<Record> records;
    if (std::equal(sector.begin(), sector.end(), previous.begin())) {
        return {{0x46}};
    }
    Record whole{0x47};
    whole.insert(whole.end(), sector.begin(), sector.end());
    records.push_back(whole);
    const auto differs = [&](std::size_t i) { return sector[i] != previous[i]; };
    std::size_t first = 0;
    while (!differs(first)) {
        ++first;
    }
    std::size_t last = size - 1;
    while (!differs(last)) {
        --last;
    }
    Record end{0x44, static_cast<unsigned char>(first)};
    end.insert(end.end(), sector.begin() + static_cast<std::ptrdiff_t>(first), sector.end());
    records.push_back(end);
    Record begin{0x41, static_cast<unsigned char>(last)};
    for (std::size_t i = last + 1; i-- > 0;) {
        begin.push_back(sector[i]);
    }
    records.push_back(begin);
    if (size == 128
        && std::all_of(sector.begin(), sector.begin() + 123, [&](unsigned char c) { return c == sector[123]; })) {
        records.push_back({0x42, sector[123], sector[124], sector[125], sector[126], sector[127]});
    }
    // Copied bytes up to the next long run, then the run, in turn.
    Record runs{0x43};
    for (std::size_t at = 0; at < size;) {
        std::size_t run = at;
        while (run < size && run_at(sector, run) < shortest_run) {
            ++run;
        }
        if (run == size && at == 0) {
            runs.clear();
            break;
        }
        runs.push_back(offset(run, size));
        runs.insert(runs.end(), sector.begin() + static_cast<std::ptrdiff_t>(at),
            sector.begin() + static_cast<std::ptrdiff_t>(run));
        if (run == size) {
            break;
        }
        at = run + run_at(sector, run);
        runs.push_back(offset(at, size));
        runs.push_back(sector[run]);
    }
    if (!runs.empty()) {
        records.push_back(runs);
    }
    return records;
}

} // namespace

PackedDcm pack_dcm(
    std::span<const unsigned char> sectors, std::size_t sector_size, unsigned density, std::size_t passes)
{
    std::vector<std::size_t> stored;
    for (std::size_t n = 1; n * sector_size <= sectors.size(); ++n) {
        const auto sector = sectors.subspan((n - 1) * sector_size, sector_size);
        if (std::any_of(sector.begin(), sector.end(), [](unsigned char c) { return c != 0; })) {
            stored.push_back(n);
        }
    }
    PackedDcm packed;
    std::array<unsigned char, 256> previous{};
    const std::size_t per_pass = (stored.size() + passes - 1) / passes;
    for (std::size_t pass = 0; pass < passes; ++pass) {
        const std::size_t from = std::min(pass * per_pass, stored.size());
        const std::size_t to = std::min(from + per_pass, stored.size());
        packed.archive.push_back(0xFA);
        packed.archive.push_back(
            static_cast<unsigned char>((pass + 1 == passes ? 0x80U : 0U) | density << 5U | (pass + 1)));
        const ByteVector first = word_bytes(from < to ? stored[from] : 1);
        packed.archive.insert(packed.archive.end(), first.begin(), first.end());
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t n = stored[i];
            const auto sector = sectors.subspan((n - 1) * sector_size, sector_size);
            std::vector<Record> records = records_for(sector, std::span(previous.data(), sector_size));
            Record best = *std::min_element(
                records.begin(), records.end(), [](const Record& a, const Record& b) { return a.size() < b.size(); });
            ++packed.records[best[0]];
            packed.record_at[n] = packed.archive.size();
            const bool next_in_order = i + 1 == to || stored[i + 1] == n + 1;
            best[0] = static_cast<unsigned char>(best[0] | (next_in_order ? 0x80U : 0U));
            packed.archive.insert(packed.archive.end(), best.begin(), best.end());
            if (!next_in_order) {
                const ByteVector next = word_bytes(stored[i + 1]);
                packed.archive.insert(packed.archive.end(), next.begin(), next.end());
            }
            std::copy(sector.begin(), sector.end(), previous.begin());
        }
        packed.archive.push_back(0x45);
    }
    return packed;
}

} // namespace harlune::test
