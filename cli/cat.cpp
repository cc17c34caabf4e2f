// cat: one file's bytes, as read from the disk or the zip, to standard output.

#include "commands.hpp"
#include "files.hpp"
#include "say.hpp"

namespace harlune::cli {

namespace {

int run_cat(const Parsed& parsed)
{
    const std::string& input = parsed.operands[0];
    const std::string& path = parsed.operands[1];
    return for_each_input({&input, 1}, [&](const std::string& /*input*/, const Report& report) {
        for (std::size_t i = 1; i < report.nodes.size(); ++i) {
            const Node& node = report.nodes[i];
            if (node.type != NodeType::file && node.error.empty()) {
                continue;
            }
            if (path_in_input(report, i) != path) {
                continue;
            }
            if (const int error = write_standard_output(node.bytes); error != 0) {
                say("standard output", error_text(error));
                return status_failed;
            }
            if (!node.damage.empty()) {
                say(where(input, report, i), node.damage);
                return status_failed;
            }
            return status_ok;
        }
        say(escaped(input), "no file " + escaped(path) + " (harlune-atari ls names them)");
        return status_failed;
    });
}

} // namespace

const Command cat_command{"cat", "cat INPUT PATH", "one file's bytes, to standard output",
    "Writes the file at PATH in INPUT (as ls names it) to standard output as it is on the disk or\n"
    "in the zip: harlune-atari cat game.atr README.TXT | harlune. A damaged file is written as far\n"
    "as it could be read, with exit status 1.\n",
    {}, 2, 2, run_cat};

} // namespace harlune::cli
