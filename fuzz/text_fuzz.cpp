// Reads any bytes as a PC's text in each form, and as ATASCII to write in the Unicode form and read
// back. The sanitizers catch a read outside them; the way back must end, stay within its bounds,
// and give the same bytes again.

#include "text/pc_text.hpp"
#include "text/unicode_text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// At most a byte of ATASCII per byte of text, and a problem per byte besides one for each line too
// long for the editor; no more problems than are listed and the one that counts the rest, and no
// problem that would break a line of the page's result block.
void check_bounds(std::span<const unsigned char> text, const harlune::AtasciiText& converted)
{
    const std::size_t long_lines = text.size() / (harlune::longest_editor_line + 1);
    check(converted.atascii.size() <= text.size() && converted.problems.size() <= text.size() + long_lines
        && converted.problems.size() <= harlune::most_problems_listed + 1);
    for (const harlune::TextProblem& problem : converted.problems) {
        check(!problem.text.empty() && problem.text.find_first_of("\t\n") == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> bytes(data, size);
    for (const harlune::TextForm form :
        {harlune::TextForm::by_mark, harlune::TextForm::unicode, harlune::TextForm::plain}) {
        check_bounds(bytes, harlune::to_atascii(bytes, form));
    }

    const std::string unicode = harlune::to_unicode_text(bytes);
    const std::span<const unsigned char> text(reinterpret_cast<const unsigned char*>(unicode.data()), unicode.size());
    const harlune::AtasciiText back = harlune::to_atascii(text, harlune::TextForm::by_mark);
    check(back.form == "unicode" && std::equal(back.atascii.begin(), back.atascii.end(), bytes.begin(), bytes.end()));
    // Only lines too long for the Atari's editor are reported.
    check(std::all_of(back.problems.begin(), back.problems.end(),
        [](const harlune::TextProblem& problem) { return problem.column == 0; }));
    return 0;
}
