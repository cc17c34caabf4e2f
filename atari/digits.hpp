// Whole numbers in decimal, as std::to_string writes them. The page's readers use this instead:
// libc++'s to_string comes with the library's messages to standard error, which would make the
// page's WebAssembly module import WASI's files.

#pragma once

#include <string>

namespace harlune {

inline std::string to_decimal(unsigned long long value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

} // namespace harlune
