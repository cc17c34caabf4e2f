#pragma once

// The subcommands, each in its own file, and what they share: reading an input whole and saying
// what went wrong with it.

#include "options.hpp"
#include "report.hpp"

#include "text/pc_text.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::cli {

// Exit statuses: all went well; an input could not be read whole or a file was refused; a wrong
// command line.
inline constexpr int status_ok = 0;
inline constexpr int status_failed = 1;
inline constexpr int status_usage = 2;

struct Command {
    std::string_view name;
    std::string_view usage; // after the program's name: "ls [--json] INPUT..."
    std::string_view summary; // one line, for the program's --help
    std::string_view help; // what it does, then its options, for its --help
    std::span<const Option> options;
    std::size_t least_operands;
    std::size_t most_operands;
    int (*run)(const Parsed& parsed);
};

// The commands, in the order that the program's --help gives them.
std::span<const Command* const> commands();

extern const Command ls_command;
extern const Command cat_command;
extern const Command extract_command;
extern const Command check_command;
extern const Command list_command;
extern const Command to_unicode_command;
extern const Command from_unicode_command;
extern const Command to_atari_command;
extern const Command make_command;
extern const Command add_command;

inline constexpr std::size_t any_number = static_cast<std::size_t>(-1);

// A wrong command line: what is wrong, then the command's usage in one line; status_usage.
int wrong_usage(const Command& command, std::string_view what);

// Each input read whole and reported on in turn, one at a time, and handed to each, which gives
// its status; status_failed where an input could not be read (once said why, and handed to
// unread, if given, with the system's words), else the worst.
int for_each_input(std::span<const std::string> inputs,
    const std::function<int(const std::string&, const Report&)>& each,
    const std::function<void(const std::string&, const std::string&)>& unread = {});

// The last part of a path, as an input's folder and messages name it.
std::string_view base_name(std::string_view path);

// What a node is called in messages: the input's path, then the node's path inside it.
std::string where(const std::string& input, const Report& report, std::size_t index);

// The text form that --form names (by the mark where none is given), or nothing once it has said
// that the name is no form's.
std::optional<TextForm> form_named(const Parsed& parsed, const Command& command);

// A PC's text in ATASCII, read in the form given, each problem said as "name: line:column: what"
// ("name: line: what" for a whole line; those only where editor_lines is set: lines too long for
// the Atari's editor); nothing, once said why, where the form cannot be told.
std::optional<std::vector<unsigned char>> converted_text(
    const std::string& name, std::span<const unsigned char> text, TextForm form, bool editor_lines);

} // namespace harlune::cli
