// ls: each input's tree, an entry a line, or a JSON object a line with --json; check: the damage
// that the readers find, a finding a line.

#include "commands.hpp"
#include "files.hpp"
#include "say.hpp"

#include "file_kind.hpp"

#include <array>
#include <cstdio>

namespace harlune::cli {

namespace {

constexpr std::array<Option, 1> ls_options{{{"--json"}}};

std::string_view type_name(NodeType type)
{
    switch (type) {
    case NodeType::folder: return "folder";
    case NodeType::image: return "image";
    case NodeType::zip: return "zip";
    case NodeType::file: break;
    }
    return "file";
}

// What the line of an image or a zip says of it: "ATR, Atari DOS 2.5, enhanced density".
std::string described(const Node& node)
{
    if (node.type == NodeType::zip) {
        return "zip";
    }
    std::string text = node.container;
    for (const std::string* part : {&node.file_system, &node.density}) {
        if (!part->empty()) {
            text += (text.empty() ? "" : ", ") + *part;
        }
    }
    return text;
}

std::string kind_column(const Node& node)
{
    return node.type == NodeType::file ? std::string(named(node.kind.kind).id) : std::string(type_name(node.type));
}

// Notes on the line before: an image's or a zip's description, what kept it from being read, the
// damage.
std::string notes(const Node& node, std::string_view indent)
{
    std::string text;
    if (node.type == NodeType::image || node.type == NodeType::zip) {
        if (const std::string description = described(node); !description.empty()) {
            text += std::string(indent) + description + "\n";
        }
    }
    if (!node.error.empty()) {
        text += std::string(indent) + "not read: " + escaped(node.error) + "\n";
    }
    if (!node.damage.empty()) {
        text += std::string(indent) + "damaged: " + escaped(node.damage) + "\n";
    }
    return text;
}

std::string human_line(const Report& report, std::size_t index)
{
    const Node& node = report.nodes[index];
    std::string size = node.type == NodeType::folder ? "-" : std::to_string(node.bytes.size());
    std::array<char, 64> columns{};
    std::snprintf(columns.data(), columns.size(), "%-6s %9s  %-16s  ", kind_column(node).c_str(), size.c_str(),
        node.modified.c_str());
    std::string line = columns.data() + escaped(path_in_input(report, index));
    line += node.type == NodeType::folder ? "/\n" : "\n";
    return line + notes(node, "    ");
}

// The input's own line: its name, then what it is.
std::string header_line(const std::string& input, const Node& node)
{
    std::string line = escaped(input) + ":";
    if (node.type == NodeType::file) {
        line += ' ';
        line += named(node.kind.kind).id;
        line += ", " + std::to_string(node.bytes.size()) + " bytes";
    }
    return line + "\n" + notes(node, "    ");
}

std::string json_line(const std::string& input, const Report& report, std::size_t index)
{
    const Node& node = report.nodes[index];
    std::string line = "{\"input\":" + json_string(input) + ",\"path\":" + json_string(path_in_input(report, index))
        + ",\"depth\":" + std::to_string(node.depth) + ",\"type\":" + json_string(type_name(node.type));
    if (node.type != NodeType::folder) {
        line += ",\"size\":" + std::to_string(node.bytes.size());
    }
    line += ",\"modified\":" + json_string(node.modified);
    if (node.type == NodeType::file) {
        line += ",\"kind\":" + json_string(named(node.kind.kind).id) + ",\"detail\":" + json_string(node.kind.detail);
    }
    if (node.type == NodeType::image) {
        line += ",\"container\":" + json_string(node.container) + ",\"file_system\":" + json_string(node.file_system)
            + ",\"density\":" + json_string(node.density);
    }
    if (node.type == NodeType::image || node.type == NodeType::zip) {
        line += ",\"error\":" + json_string(node.error);
    }
    return line + ",\"damage\":" + json_string(node.damage) + "}\n";
}

// Says on standard error each thing in the report that keeps it from being read whole: an image
// or a zip that could not be read, and the damage of each node; status_failed where anything does.
int say_findings(const std::string& input, const Report& report)
{
    int status = status_ok;
    for (std::size_t i = 0; i < report.nodes.size(); ++i) {
        const Node& node = report.nodes[i];
        for (const std::string* finding : {&node.error, &node.damage}) {
            if (!finding->empty()) {
                say(where(input, report, i), *finding);
                status = status_failed;
            }
        }
    }
    return status;
}

// An input that could not be read at all, so that a script's every input has its line.
void unread_json_line(const std::string& input, const std::string& why)
{
    if (const int error = write_standard_output("{\"input\":" + json_string(input)
            + ",\"path\":\"\",\"depth\":0,\"type\":\"unread\",\"error\":" + json_string(why) + ",\"damage\":\"\"}\n");
        error != 0) {
        say("standard output", error_text(error));
    }
}

int run_ls(const Parsed& parsed)
{
    const bool json = parsed.has("--json");
    const auto each = [&](const std::string& input, const Report& report) {
        std::string text = json ? json_line(input, report, 0) : header_line(input, report.nodes.front());
        for (std::size_t i = 1; i < report.nodes.size(); ++i) {
            text += json ? json_line(input, report, i) : human_line(report, i);
        }
        if (const int error = write_standard_output(text); error != 0) {
            say("standard output", error_text(error));
            return status_failed;
        }
        return say_findings(input, report);
    };
    return json ? for_each_input(parsed.operands, each, unread_json_line) : for_each_input(parsed.operands, each);
}

int run_check(const Parsed& parsed)
{
    return for_each_input(parsed.operands, say_findings);
}

} // namespace

const Command ls_command{"ls", "ls [--json] INPUT...", "each input's folders and files",
    "Lists each input's tree: a disk image (ATR, XFD or DCM), a zip (zips and images inside it\n"
    "opened too), or any other file. A line an entry: its kind, size, date and path, a name with\n"
    "control characters escaped (\\n, \\t, \\xNN); an image's file system, and any damage, on\n"
    "indented lines under it. What could not be read, or is damaged, is also said on standard\n"
    "error, as check says it, with exit status 1.\n\n"
    "  --json  one JSON object a line for each entry, the input itself first (see the manual)\n",
    ls_options, 1, any_number, run_ls};

const Command check_command{"check", "check INPUT...", "the damage that the readers find",
    "Reads each input as ls does and says, on standard error, each thing that is wrong: an image\n"
    "or zip that cannot be read, the damage of an image or zip as a whole, and each damaged entry,\n"
    "a line each. Exit status 1 when anything is.\n",
    {}, 1, any_number, run_check};

} // namespace harlune::cli
