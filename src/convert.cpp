#include "convert.hpp"

namespace harlune {

void to_ascii(std::span<unsigned char> text) noexcept
{
    for (unsigned char& byte : text) {
        byte = ascii_byte(byte);
    }
}

} // namespace harlune
