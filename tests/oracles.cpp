// What the program's results must be, from the rule and the messages as they are written here.

#include "oracles.hpp"

#include "child.hpp"

#include <algorithm>
#include <cstring>

#include <sys/wait.h>

namespace harlune::test {

bool exited_with(const Result& result, int code)
{
    return WIFEXITED(result.status) && WEXITSTATUS(result.status) == code;
}

std::string message(std::string_view what, int error)
{
    // A Windows program ends its lines on standard error with CR LF.
    const std::string line
        = "harlune: " + std::string(what) + (error != 0 ? ": " + std::string(std::strerror(error)) : "");
    return line + (program_is_windows() ? "\r\n" : "\n");
}

std::string typed_name_note()
{
    return std::string("harlune " HARLUNE_VERSION
                       ": arguments are ignored; reading standard input (usage: harlune < FILE > OUTPUT)")
        + (program_is_windows() ? "\r\n" : "\n");
}

std::string converted(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c == '\x9b' ? '\n' : c == '\x7f' ? '\t' : c;
    });
    return text;
}

std::string listing(std::size_t size)
{
    std::string text;
    for (int line = 10; text.size() < size; line += 10) {
        text += std::to_string(line) + " PRINT \"\x7f" + std::string(1, static_cast<char>(line % 256)) + "\"\x9b";
    }
    text.resize(size);
    return text;
}

::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected)
{
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    const auto* const differs = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected; the first difference is at offset "
                                         << (differs - actual.begin());
}

} // namespace harlune::test
