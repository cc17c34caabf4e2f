#include "writer/dos_names.hpp"
#include "digits.hpp"

#include <algorithm>
#include <cstddef>

namespace harlune {
namespace {

constexpr std::size_t name_size = 8;
constexpr std::size_t extension_size = 3;

constexpr bool is_letter(char c)
{
    return c >= 'A' && c <= 'Z';
}

constexpr bool is_name_character(char c)
{
    return is_letter(c) || (c >= '0' && c <= '9');
}

// The letters and digits of part, in upper case; every other character is left out.
std::string kept(std::string_view part)
{
    std::string text;
    for (char c : part) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (is_name_character(c)) {
            text += c;
        }
    }
    return text;
}

std::string joined(std::string_view name, std::string_view extension)
{
    return std::string(name) + (extension.empty() ? "" : ".") + std::string(extension);
}

std::string proposed(std::string_view wanted)
{
    wanted = wanted.substr(std::min(wanted.size(), wanted.find_last_of("/\\") + 1));
    const std::size_t dot = std::min(wanted.rfind('.'), wanted.size());
    std::string name = kept(wanted.substr(0, dot));
    // A name must start with a letter: "1942" becomes "F1942", and a name of nothing "FILE".
    if (name.empty()) {
        name = "FILE";
    } else if (!is_letter(name[0])) {
        name = "F" + name;
    }
    const std::string extension = dot < wanted.size() ? kept(wanted.substr(dot + 1)) : "";
    return joined(name.substr(0, name_size), extension.substr(0, extension_size));
}

} // namespace

bool is_dos_name(std::string_view name)
{
    const std::size_t dot = std::min(name.find('.'), name.size());
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot < name.size() ? name.substr(dot + 1) : "";
    return !base.empty() && base.size() <= name_size && is_letter(base[0])
        && std::all_of(base.begin(), base.end(), [](char c) { return is_name_character(c); })
        && extension.size() <= extension_size && (dot == name.size() || !extension.empty())
        && std::all_of(extension.begin(), extension.end(), [](char c) { return is_name_character(c); });
}

std::vector<std::string> dos_names(std::span<const std::string> wanted, std::span<const std::string> taken)
{
    // Looked through from the start: the names are few (a directory holds 64), and sorting them or
    // a tree would bring more code into the page's module than the lookups cost.
    std::vector<std::string> used(taken.begin(), taken.end());
    std::vector<std::string> names;
    for (const std::string& want : wanted) {
        std::string name = proposed(want);
        const std::size_t dot = std::min(name.find('.'), name.size());
        const std::string base = name.substr(0, dot);
        const std::string extension = dot < name.size() ? name.substr(dot + 1) : "";
        // A number in place of the name's last characters, the first that no other name has.
        for (unsigned long number = 1; std::find(used.begin(), used.end(), name) != used.end(); ++number) {
            const std::string digits = to_decimal(number);
            name = joined(base.substr(0, name_size - digits.size()) + digits, extension);
        }
        used.push_back(name);
        names.push_back(name);
    }
    return names;
}

} // namespace harlune
