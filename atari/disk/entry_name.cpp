#include "disk/entry_name.hpp"

#include <algorithm>

namespace harlune {
namespace {

constexpr std::size_t name_size = 8;
constexpr std::size_t extension_size = 3;

} // namespace

std::string entry_name(std::span<const unsigned char> entry, std::size_t at)
{
    const auto part = [&](std::size_t from, std::size_t size) {
        const std::span<const unsigned char> padded = entry.subspan(from, size);
        std::string text(padded.begin(), padded.end());
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    const std::string extension = part(at + name_size, extension_size);
    return part(at, name_size) + (extension.empty() ? "" : "." + extension);
}

void put_entry_name(std::span<unsigned char> entry, std::size_t at, std::string_view name)
{
    const std::size_t dot = std::min(name.find('.'), name.size());
    const std::string_view extension = dot < name.size() ? name.substr(dot + 1) : "";
    const std::span<unsigned char> padded = entry.subspan(at, name_size + extension_size);
    std::fill(padded.begin(), padded.end(), ' ');
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot), padded.begin());
    std::copy(extension.begin(), extension.end(), padded.begin() + name_size);
}

} // namespace harlune
