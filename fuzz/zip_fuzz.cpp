// Reads any bytes as a zip, and each zip inside it as the page opens them, within a budget that
// the first two bytes pick, small enough that its bounds are met; and decodes the same bytes as
// raw DEFLATE. The sanitizers catch a read outside the bytes and libFuzzer an endless walk; the
// checks below catch more unpacked than the budget, sizes other than those reported, a member
// given as whole whose CRC-32 does not match, and a limit passed or not kept to the byte.

#include "archive/crc32.hpp"
#include "archive/inflate.hpp"
#include "archive/zip.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

using Bytes = std::span<const unsigned char>;

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// Decoded within the limit, and again with the limit at what it decoded to, and one byte less.
void check_inflate(Bytes deflated, std::size_t limit)
{
    const harlune::Inflated inflated = harlune::inflate(deflated, limit, 0);
    check(inflated.bytes.size() <= limit && inflated.used <= deflated.size());
    check(inflated.past_limit ? !inflated.error.empty() : inflated.bytes.size() <= inflated.used * 258 * 4);
    if (!inflated.error.empty()) {
        return;
    }
    const std::size_t size = inflated.bytes.size();
    check(harlune::inflate(deflated, size, size).bytes == inflated.bytes);
    check(size == 0 || harlune::inflate(deflated, size - 1, size).past_limit);
}

// What the zip and the zips inside it unpacked, all within the budget, and what they left of it.
struct Checked {
    std::size_t unpacked = 0;
    harlune::ZipBudget left;
};

Checked check_zip(Bytes zip, harlune::ZipBudget budget, std::size_t depth)
{
    const harlune::ZipArchive archive = harlune::read_zip(zip, budget, depth);
    check(archive.error.empty() || archive.members.empty());
    check(archive.left.bytes <= budget.bytes && archive.left.entries <= budget.entries);
    check(archive.members.size() <= budget.entries);
    Checked checked{0, archive.left};
    for (const harlune::ZipMember& member : archive.members) {
        checked.unpacked += member.bytes.size();
        check(!member.is_folder || member.bytes.empty());
        check(!member.damage.empty() || member.is_folder
            || (member.bytes.size() == member.size && harlune::crc32(member.bytes) == member.crc32));
    }
    if (archive.error.empty()) {
        check(archive.left.bytes == budget.bytes - checked.unpacked);
        check(archive.left.entries == budget.entries - archive.members.size());
    }
    for (const harlune::ZipMember& member : archive.members) {
        if (harlune::looks_like_zip(member.path, member.bytes)) {
            const Checked inner = check_zip(member.bytes, checked.left, depth + 1);
            checked.unpacked += inner.unpacked;
            checked.left = inner.left;
        }
    }
    check(checked.unpacked <= budget.bytes);
    return checked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const Bytes input(data + 2, size - 2);
    const harlune::ZipBudget budget{std::size_t{data[0]} << 14U, data[1]};
    check_inflate(input, budget.bytes);
    check_zip(input, budget, 0);
    return 0;
}
