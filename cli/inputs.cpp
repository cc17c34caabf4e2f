// What the subcommands share: the list of them, and each input read whole, then reported on.

#include "commands.hpp"
#include "files.hpp"
#include "say.hpp"

#include <algorithm>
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

int for_each_input(std::span<const std::string> inputs,
    const std::function<int(const std::string&, const Report&)>& each,
    const std::function<void(const std::string&, const std::string&)>& unread)
{
    int status = status_ok;
    for (const std::string& input : inputs) {
        ReadFile read = read_file(input);
        if (read.error != 0) {
            say(escaped(input), error_text(read.error));
            if (unread) {
                unread(input, error_text(read.error));
            }
            status = status_failed;
            continue;
        }
        status = std::max(status, each(input, report_of(base_name(input), std::move(read.bytes))));
    }
    return status;
}

std::string where(const std::string& input, const Report& report, std::size_t index)
{
    const std::string inside = path_in_input(report, index);
    return escaped(input) + (inside.empty() ? "" : ": " + escaped(inside));
}

} // namespace harlune::cli
