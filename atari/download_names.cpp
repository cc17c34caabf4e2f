#include "download_names.hpp"
#include "digits.hpp"
#include "text/unicode_text.hpp"
#include "writer/dos_names.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace harlune {
namespace {

constexpr std::string_view unsafe_characters = "\\/:*?\"<>|";
constexpr std::array<std::string_view, 4> reserved_names = {"con", "prn", "aux", "nul"};
constexpr std::array<std::string_view, 2> reserved_numbered = {"com", "lpt"};

constexpr char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name as a place compares it: ASCII's capitals and Latin-1's (UTF-8 C3 80 to C3 9E, but the
// multiplication sign) in lower case, as the systems that ignore case fold them.
std::string key_of(std::string_view name)
{
    std::string key(name);
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = lower(key[i]);
        if (key[i] == '\xC3' && i + 1 < key.size()) {
            const auto next = static_cast<unsigned char>(key[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) {
                key[i + 1] = static_cast<char>(next + 0x20);
            }
            ++i;
        }
    }
    return key;
}

// CON, PRN, AUX, NUL, COM0-COM9 and LPT0-LPT9, alone or before a dot, in any case.
bool is_reserved(std::string_view part)
{
    const std::string stem = key_of(part.substr(0, part.find('.')));
    if (std::find(reserved_names.begin(), reserved_names.end(), stem) != reserved_names.end()) {
        return true;
    }
    return stem.size() == 4 && stem[3] >= '0' && stem[3] <= '9'
        && std::find(reserved_numbered.begin(), reserved_numbered.end(), std::string_view(stem).substr(0, 3))
        != reserved_numbered.end();
}

constexpr std::string_view unicode_suffix = ".utf8.txt";

// The extension, from the last dot that is not the first character, the Unicode form's suffix of
// two taken whole, so that a copy's number goes before both; "" for none.
std::size_t extension_at(std::string_view name)
{
    if (name.size() > unicode_suffix.size() && name.ends_with(unicode_suffix)) {
        return name.size() - unicode_suffix.size();
    }
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

} // namespace

std::string with_suffix(std::string_view name, Written form)
{
    switch (form) {
    case Written::converted: return std::string(name) + ".txt";
    case Written::unicode: return std::string(name) + std::string(unicode_suffix);
    case Written::listing: return std::string(name) + ".LST";
    // A text made ATASCII again is named by what comes before its first dot, its forms' suffixes
    // and all: GAME.LST.utf8.txt goes back to GAME.LST.
    case Written::atascii: return std::string(name.substr(0, std::min(name.find('.', 1), name.size()))) + ".LST";
    case Written::as_it_is: break;
    }
    return std::string(name);
}

namespace {

bool take(NamePlace& place, const std::string& name)
{
    return place.taken.insert(key_of(name)).second;
}

// A DOS name, numbered by the DOS names' rule past those that the place holds.
std::string take_dos_name(NamePlace& place, const std::string& wanted)
{
    std::vector<std::string> tried;
    for (;;) {
        std::string name = dos_names({&wanted, 1}, tried).front();
        if (take(place, name)) {
            return name;
        }
        tried.push_back(std::move(name));
    }
}

std::string take_name(NamePlace& place, const WantedName& wanted)
{
    if (wanted.form == Written::atascii) {
        return take_dos_name(place, with_suffix(wanted.name, wanted.form));
    }
    std::string safe = safe_part(with_suffix(wanted.name, wanted.form));
    if (take(place, safe)) {
        return safe;
    }
    const std::string_view stem = std::string_view(safe).substr(0, extension_at(safe));
    const std::string_view extension = std::string_view(safe).substr(stem.size());
    std::size_t& next = place.next.try_emplace(key_of(safe), 2).first->second;
    for (;; ++next) {
        std::string numbered = std::string(stem) + " (" + to_decimal(next) + ")" + std::string(extension);
        if (take(place, numbered)) {
            ++next;
            return numbered;
        }
    }
}

// The order in which the wanted are named: those that do not yield first, each group as given.
// (Not std::stable_partition, whose buffer would bring the C++ library's messages into the page.)
template <typename Wanted, typename Yields>
std::vector<std::size_t> naming_order(std::span<const Wanted> wanted, Yields yields)
{
    std::vector<std::size_t> order;
    order.reserve(wanted.size());
    for (const bool yielding : {false, true}) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (yields(wanted[i]) == yielding) {
                order.push_back(i);
            }
        }
    }
    return order;
}

} // namespace

// The name without the marks around its inverse-video letters, which a PC's name cannot show.
std::string without_inverse_marks(std::string_view name)
{
    std::string plain;
    for (std::size_t at = 0; at < name.size();) {
        const std::string_view rest = name.substr(at);
        bool mark = false;
        for (const std::string_view marked : {inverse_start, inverse_end}) {
            const std::size_t length = marked.size() + 2;
            if (rest.size() >= length && rest[0] == '{' && rest.substr(1, marked.size()) == marked
                && rest[length - 1] == '}') {
                at += length;
                mark = true;
            }
        }
        if (!mark) {
            plain += name[at++];
        }
    }
    return plain;
}

std::string safe_part(std::string_view part)
{
    std::string kept;
    for (const char c : without_inverse_marks(part)) {
        const bool unsafe
            = static_cast<unsigned char>(c) < 0x20 || c == 0x7F || unsafe_characters.find(c) != std::string_view::npos;
        kept += unsafe ? '_' : c;
    }
    const std::size_t first = kept.find_first_not_of(' ');
    kept = first == std::string::npos ? "" : kept.substr(first);
    kept.erase(kept.find_last_not_of(". ") + 1);
    if (kept.empty()) {
        return "_";
    }
    return is_reserved(kept) ? "_" + kept : kept;
}

std::vector<std::string> take_names(NamePlace& place, std::span<const WantedName> wanted)
{
    std::vector<std::string> names(wanted.size());
    for (const std::size_t i : naming_order(wanted, [](const WantedName& each) { return each.yields; })) {
        names[i] = take_name(place, wanted[i]);
    }
    return names;
}

std::vector<std::string> unique_paths(std::span<const WantedPath> wanted)
{
    // Each folder: its names, the folders in it by the name wanted, and its path in the zip.
    struct Folder {
        NamePlace place;
        std::map<std::string, std::size_t> inside;
        std::string path;
    };
    std::vector<Folder> folders(1);
    std::vector<std::string> paths(wanted.size());
    for (const std::size_t i : naming_order(wanted, [](const WantedPath& each) { return each.file.yields; })) {
        std::size_t at = 0;
        for (const std::string& part : wanted[i].folders) {
            const auto found = folders[at].inside.find(part);
            if (found != folders[at].inside.end()) {
                at = found->second;
                continue;
            }
            const std::string name = take_name(folders[at].place, {part, Written::as_it_is, false});
            folders[at].inside.emplace(part, folders.size());
            Folder folder{{}, {}, folders[at].path + name + "/"};
            at = folders.size();
            folders.push_back(std::move(folder));
        }
        paths[i] = folders[at].path + take_name(folders[at].place, wanted[i].file);
    }
    return paths;
}

} // namespace harlune
