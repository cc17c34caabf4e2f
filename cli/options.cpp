#include "options.hpp"

#include <algorithm>

namespace harlune::cli {

bool Parsed::has(std::string_view name) const
{
    return std::any_of(given.begin(), given.end(), [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> Parsed::value(std::string_view name) const
{
    const auto last
        = std::find_if(given.rbegin(), given.rend(), [&](const auto& option) { return option.first == name; });
    return last == given.rend() ? std::nullopt : std::optional(last->second);
}

Parsed parse_options(std::span<const std::string> arguments, std::span<const Option> options)
{
    Parsed parsed;
    const auto known = [&](std::string_view name) {
        return std::find_if(options.begin(), options.end(), [&](const Option& option) { return option.name == name; });
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            parsed.operands.insert(
                parsed.operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        // --name=VALUE, or -CVALUE for a short option that takes one.
        const bool long_option = argument[1] == '-';
        const std::size_t name_end = long_option ? std::min(argument.find('='), argument.size()) : 2;
        const std::string_view name = std::string_view(argument).substr(0, name_end);
        const auto option = known(name);
        if (option == options.end()) {
            parsed.error = "unknown option " + std::string(name);
            return parsed;
        }
        const bool attached = name_end < argument.size();
        if (!option->takes_value) {
            if (attached) {
                parsed.error = std::string(name) + " takes no value";
                return parsed;
            }
            parsed.given.emplace_back(option->name, "");
            continue;
        }
        if (attached) {
            parsed.given.emplace_back(option->name, argument.substr(name_end + (long_option ? 1 : 0)));
        } else if (i + 1 < arguments.size()) {
            parsed.given.emplace_back(option->name, arguments[++i]);
        } else {
            parsed.error = std::string(name) + " needs a value";
            return parsed;
        }
    }
    return parsed;
}

} // namespace harlune::cli
