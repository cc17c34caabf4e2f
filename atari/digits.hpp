// Whole numbers in digits: decimal, as std::to_string writes them, and hexadecimal. The page's
// readers use these instead: libc++'s to_string comes with the library's messages to standard
// error, which would make the page's WebAssembly module import WASI's files.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// Upper-case hexadecimal, at least `least` digits: to_hex(0x21, 2) is "21", to_hex(0x2665, 4) "2665".
inline std::string to_hex(unsigned long long value, std::size_t least)
{
    constexpr std::string_view hex_digits = "0123456789ABCDEF";
    std::string digits;
    for (; value != 0 || digits.size() < least; value >>= 4U) {
        digits.insert(digits.begin(), hex_digits[value & 0xFU]);
    }
    return digits;
}

// A date and a time as the readers give them: "1994-06-06 15:46".
inline std::string to_date_time(unsigned year, unsigned month, unsigned day, unsigned hours, unsigned minutes)
{
    const auto two = [](unsigned value) { return std::string(value < 10 ? "0" : "") + to_decimal(value); };
    return to_decimal(year) + "-" + two(month) + "-" + two(day) + " " + two(hours) + ":" + two(minutes);
}

} // namespace harlune
