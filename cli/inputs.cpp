// What the subcommands share: the list of them, and each input read whole, then reported on.

#include "commands.hpp"
#include "files.hpp"
#include "say.hpp"

#include <array>

namespace harlune::cli {

std::span<const Command* const> commands()
{
    static constexpr std::array<const Command*, 10> all{&ls_command, &cat_command, &extract_command, &check_command,
        &list_command, &to_unicode_command, &from_unicode_command, &to_atari_command, &make_command, &add_command};
    return all;
}

int wrong_usage(const Command& command, std::string_view what)
{
    say(command.name, what);
    write_standard_error("usage: harlune-atari " + std::string(command.usage) + " (see harlune-atari "
        + std::string(command.name) + " --help)\n");
    return status_usage;
}

std::string_view base_name(std::string_view path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<Report> open_input(const std::string& path)
{
    ReadFile read = read_file(path);
    if (read.error != 0) {
        say(escaped(path), error_text(read.error));
        return std::nullopt;
    }
    return report_of(base_name(path), std::move(read.bytes));
}

std::string where(const std::string& input, const Report& report, std::size_t index)
{
    const std::string inside = path_in_input(report, index);
    return escaped(input) + (inside.empty() ? "" : ": " + escaped(inside));
}

} // namespace harlune::cli
