#pragma once

// The command line of a subcommand: its options, as GNU's tools take them (--name, --name=VALUE,
// --name VALUE, -C DIR, -CDIR, -- to end them), and its operands.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::cli {

struct Option {
    std::string_view name; // "--json", "-C"
    bool takes_value = false;
};

struct Parsed {
    std::vector<std::pair<std::string_view, std::string>> given; // each option as given, by its name
    std::vector<std::string> operands;
    std::string error; // what is wrong with the command line; empty when nothing is

    [[nodiscard]] bool has(std::string_view name) const;
    // The last value given for the option.
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
};

Parsed parse_options(std::span<const std::string> arguments, std::span<const Option> options);

} // namespace harlune::cli
