// Shows any bytes as harlune-atari shows an input: the first byte picks its name's ending (none,
// .atr, .xfd, .dcm, .zip), as in the report's target. The checks catch a node whose holder is not before
// it, a name on a line that a control character could break, a JSON string that is not one, and a
// name that extract would write that is not one plain part of a path inside its folder.

#include "cli/report.hpp"
#include "cli/say.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

constexpr std::array<std::string_view, 5> names = {"FILE", "DISK.ATR", "DISK.XFD", "DISK.DCM", "FILES.ZIP"};

// No byte that a terminal obeys: C0 controls, DEL, and C1 controls as UTF-8 spells them.
bool shows_on_one_line(std::string_view shown)
{
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        const bool c1 = byte == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) <= 0x9F
            && static_cast<unsigned char>(shown[i + 1]) >= 0x80;
        if (byte < 0x20 || byte == 0x7F || c1) {
            return false;
        }
    }
    return true;
}

// A JSON string: quoted, with no raw control character and no quote that is not escaped.
bool is_json_string(std::string_view json)
{
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') {
        return false;
    }
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        if (byte < 0x20 || byte == '"') {
            return false;
        }
        if (byte == '\\') {
            ++i; // the escaped character, the last quote never among them
            if (i + 1 >= json.size()) {
                return false;
            }
        }
    }
    return true;
}

// One part of a path that stays in its folder on any system.
bool is_plain_part(std::string_view part)
{
    return !part.empty() && part != "." && part != ".." && part.find_first_of("/\\:") == std::string_view::npos
        && shows_on_one_line(part);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const harlune::cli::Report report
        = harlune::cli::report_of(names[data[0] % names.size()], std::vector<unsigned char>(data + 1, data + size));
    check(!report.nodes.empty());
    harlune::cli::NamePlace place;
    for (std::size_t i = 1; i < report.nodes.size(); ++i) {
        const harlune::cli::Node& node = report.nodes[i];
        check(node.parent < i);
        const std::string path = harlune::cli::path_in_input(report, i);
        check(shows_on_one_line(harlune::cli::escaped(path)));
        check(is_json_string(harlune::cli::json_string(path)));
        for (const std::string& part : node.parts) {
            const std::string folder = place.folder(part);
            check(is_plain_part(folder) && place.folder(part) == folder);
            check(is_plain_part(place.take(part)));
        }
    }
    return 0;
}
