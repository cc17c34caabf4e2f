// harlune-atari: the Atari formats' library on the command line. Finds the subcommand, reads its
// options, and hands them to it; --help and --version for the program and each subcommand.

#include "commands.hpp"
#include "files.hpp"
#include "say.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace harlune::cli {

namespace {

constexpr std::string_view version_line = "harlune-atari " HARLUNE_VERSION "\n";

// Each subcommand's, besides its own options; -h as the program takes it.
constexpr std::array<Option, 2> help_options{{{"--help"}, {"-h"}}};

bool asks_for_help(std::string_view argument)
{
    return argument == "--help" || argument == "-h" || argument == "help";
}

void print(std::string_view text)
{
    write_standard_output(text);
}

std::string program_help()
{
    std::string help = "usage: harlune-atari COMMAND [OPTION...] [ARGUMENT...]\n"
                       "Atari 8-bit disk images (ATR, XFD, DCM), zips of them, SAVEd BASIC and ATASCII text.\n\n"
                       "Commands:\n";
    for (const Command* command : commands()) {
        std::string name(command->name);
        name.resize(std::max<std::size_t>(name.size(), 14), ' ');
        help += "  " + name + std::string(command->summary) + "\n";
    }
    help += "\nharlune-atari help COMMAND, or COMMAND --help, says more of each; --version gives the version.\n"
            "Exit status: 0 when all went well, 1 when an input could not be read whole or a file\n"
            "was refused, 2 for a wrong command line.\n";
    return help;
}

std::string command_help(const Command& command)
{
    return "usage: harlune-atari " + std::string(command.usage) + "\n" + std::string(command.help);
}

int run_command(const Command& command, std::span<const std::string> arguments)
{
    std::vector<Option> options(command.options.begin(), command.options.end());
    options.insert(options.end(), help_options.begin(), help_options.end());
    const Parsed parsed = parse_options(arguments, options);
    const std::string usage(command.usage);
    const auto hint = [&](std::string_view what) {
        say(command.name, what);
        write_standard_error(
            "usage: harlune-atari " + usage + " (see harlune-atari " + std::string(command.name) + " --help)\n");
        return status_usage;
    };
    if (!parsed.error.empty()) {
        return hint(parsed.error);
    }
    if (parsed.has("--help") || parsed.has("-h")) {
        print(command_help(command));
        return status_ok;
    }
    if (parsed.operands.size() < command.least_operands) {
        return hint("too few arguments");
    }
    if (parsed.operands.size() > command.most_operands) {
        return hint("too many arguments");
    }
    return command.run(parsed);
}

int run_program(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        say("no command given");
        write_standard_error("usage: harlune-atari COMMAND [OPTION...] [ARGUMENT...] (see harlune-atari --help)\n");
        return status_usage;
    }
    // help COMMAND, as git takes it, for the command's own help.
    const bool help = asks_for_help(arguments.front());
    if (help && arguments.size() == 1) {
        print(program_help());
        return status_ok;
    }
    if (arguments.front() == "--version") {
        print(version_line);
        return status_ok;
    }
    const std::string& name = help ? arguments[1] : arguments.front();
    const auto known = commands();
    const auto command
        = std::find_if(known.begin(), known.end(), [&](const Command* each) { return each->name == name; });
    if (command == known.end()) {
        say("no command " + escaped(name));
        write_standard_error("usage: harlune-atari COMMAND [OPTION...] [ARGUMENT...] (see harlune-atari --help)\n");
        return status_usage;
    }
    if (help) {
        print(command_help(**command));
        return status_ok;
    }
    return run_command(**command, std::span(arguments).subspan(1));
}

// Nothing the program calls throws but for want of memory, which ends it with a message, not an
// abort.
int run_guarded(const std::vector<std::string>& arguments)
{
    try {
        return run_program(arguments);
    } catch (const std::bad_alloc&) {
        say("out of memory");
    } catch (const std::exception& error) {
        say(error.what());
    }
    return status_failed;
}

} // namespace

} // namespace harlune::cli

#ifdef _WIN32
// The arguments as Windows keeps them, in UTF-16, so that any name reaches the program whole.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(harlune::cli::utf8_of(argv[i]));
    }
    return harlune::cli::run_guarded(arguments);
}
#else
int main(int argc, char** argv)
{
    return harlune::cli::run_guarded(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
