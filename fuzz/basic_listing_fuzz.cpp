// Lists any bytes as a SAVEd BASIC program, as its tokens decide and as each dialect, and tells
// their kind. The sanitizers catch a read outside them; a listing must end with an end of line and
// stay within a bound of the input's size, a program that no dialect here lists must have no
// listing, a dialect is certain only where it is the one the program may be in, and the kind must
// be SAVEd BASIC exactly when the header check holds.

#include "basic/listing.hpp"
#include "file_kind.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(std::span<const unsigned char> saved, harlune::BasicDialect asked)
{
    const harlune::BasicListing listed = harlune::list_basic_program(saved, asked);
    const bool listed_as_asked = asked == harlune::BasicDialect::decide || listed.dialect == asked;
    const bool none = listed.dialect == harlune::BasicDialect::decide;
    if (!listed_as_asked || listed.reason.empty() || (none && !listed.listing.empty())
        || (listed.certain && listed.may_be.size() != 1) || (!listed.listing.empty() && listed.listing.back() != 155)) {
        std::abort();
    }
    // A name of at most 128 characters per byte of token, and per line its number and indentation.
    if (listed.listing.size() > 200 * saved.size()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> saved(data, size);
    const harlune::Kind kind = harlune::file_kind(saved);
    const bool looks_saved = harlune::looks_like_saved_basic(saved.first(std::min(size, harlune::kind_prefix)));
    if (kind.detail.empty() || (kind.kind == harlune::FileKind::saved) != looks_saved) {
        std::abort();
    }
    for (const harlune::BasicDialect asked :
        {harlune::BasicDialect::decide, harlune::BasicDialect::atari, harlune::BasicDialect::turbo}) {
        check(saved, asked);
    }
    return 0;
}
