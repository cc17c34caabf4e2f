#pragma once

// What the program's results must be, written here apart from the program's own code.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace harlune::test {

struct Result;

bool exited_with(const Result& result, int code);
// The program's line on standard error, with the line end of the program under test.
std::string message(std::string_view what, int error);
// The note on standard error for someone who typed a file name, with the same line end.
std::string typed_name_note();
// What the program must make of text.
std::string converted(std::string text);
// Listing-like ATASCII text of the given size, with ends of line, tabs and every byte value.
std::string listing(std::size_t size);

// Compares outputs of any size without printing them: the sizes, and the first offset that differs.
::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected);

} // namespace harlune::test
