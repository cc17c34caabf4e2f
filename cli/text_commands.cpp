// The filters of text and BASIC: list (a SAVEd program's listing), to-unicode and from-unicode
// (the Unicode form both ways), to-atari (a PC's text to ATASCII, as the page's To Atari does it).
// Each reads FILE, or standard input where none is given, and writes standard output.

#include "commands.hpp"
#include "files.hpp"
#include "say.hpp"

#include "basic/listing.hpp"
#include "file_kind.hpp"
#include "text/pc_text.hpp"
#include "text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace harlune::cli {

namespace {

constexpr std::array<Option, 1> list_options{{{"--dialect", true}}};
constexpr std::array<Option, 1> form_options{{{"--form", true}}};

struct Input {
    std::string name; // as messages name it
    std::vector<unsigned char> bytes;
};

// FILE, or standard input where none is given or FILE is "-".
std::optional<Input> read_input(const Parsed& parsed)
{
    const bool given = !parsed.operands.empty() && parsed.operands.front() != "-";
    const std::string name = given ? escaped(parsed.operands.front()) : "standard input";
    ReadFile read = given ? read_file(parsed.operands.front()) : read_standard_input();
    if (read.error != 0) {
        say(name, error_text(read.error));
        return std::nullopt;
    }
    return Input{name, std::move(read.bytes)};
}

int write_result(std::span<const unsigned char> bytes)
{
    if (const int error = write_standard_output(bytes); error != 0) {
        say("standard output", error_text(error));
        return status_failed;
    }
    return status_ok;
}

bool starts_ignoring_case(std::string_view text, std::string_view start)
{
    return start.size() <= text.size() && std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The dialect that NAME names: the start of the lister's own name for it, in any case ("atari",
// "turbo", "Turbo-BASIC XL").
std::optional<BasicDialect> dialect_named(std::string_view name)
{
    constexpr std::array<BasicDialect, 2> dialects{BasicDialect::atari, BasicDialect::turbo};
    const auto* const found = std::find_if(dialects.begin(), dialects.end(),
        [&](BasicDialect dialect) { return !name.empty() && starts_ignoring_case(dialect_name(dialect), name); });
    return found == dialects.end() ? std::nullopt : std::optional(*found);
}

// What list says of a file whose bytes are plainly something other than a SAVEd program; "" for
// one that may be one (data may be a damaged program, which the lister names the problems of).
std::string_view not_a_program(FileKind kind)
{
    switch (kind) {
    case FileKind::text: return "not a SAVEd BASIC program but Atari text, a listing maybe: harlune converts it";
    case FileKind::pc: return "not a SAVEd BASIC program but text for a PC already";
    case FileKind::binary: return "not a SAVEd BASIC program but a machine-language program (a binary load file)";
    case FileKind::image:
        return "not a SAVEd BASIC program but a disk image: harlune-atari ls names its files, and cat gives one";
    case FileKind::saved:
    case FileKind::data: break;
    }
    return "";
}

std::string dialect_choices()
{
    return "the dialects are \"" + std::string(dialect_name(BasicDialect::atari)) + "\" and \""
        + std::string(dialect_name(BasicDialect::turbo)) + "\"";
}

int run_list(const Parsed& parsed)
{
    BasicDialect asked = BasicDialect::decide;
    if (const std::optional<std::string> name = parsed.value("--dialect")) {
        const std::optional<BasicDialect> chosen = dialect_named(*name);
        if (!chosen) {
            return wrong_usage(list_command, "no dialect " + escaped(*name) + ": " + dialect_choices());
        }
        asked = *chosen;
    }
    const std::optional<Input> input = read_input(parsed);
    if (!input) {
        return status_failed;
    }
    if (const std::string_view other = not_a_program(file_kind(input->bytes).kind); !other.empty()) {
        say(input->name, other);
        return status_failed;
    }
    const BasicListing listed = list_basic_program(input->bytes, asked);
    const std::string_view dialect = dialect_name(listed.dialect);
    // Where nothing could be listed for what is wrong with it, the problems say why: the reason for
    // a dialect, told from no keyword at all, would be no answer.
    if (listed.listing.empty() && !listed.problems.empty()) {
        say(input->name, "not listed: nothing of it could be listed, for the problems below");
    } else {
        say(input->name, (dialect.empty() ? std::string("not listed") : std::string(dialect)) + ": " + listed.reason);
    }
    for (const BasicProblem& problem : listed.problems) {
        say(input->name,
            (problem.line < 0 ? std::string("header") : "line " + std::to_string(problem.line)) + ": " + problem.text);
    }
    const int status = write_result(listed.listing);
    return listed.listing.empty() || !listed.problems.empty() ? status_failed : status;
}

int run_to_unicode(const Parsed& parsed)
{
    const std::optional<Input> input = read_input(parsed);
    if (!input) {
        return status_failed;
    }
    const std::string unicode = to_unicode_text(input->bytes);
    return write_result({reinterpret_cast<const unsigned char*>(unicode.data()), unicode.size()});
}

} // namespace

std::optional<TextForm> form_named(const Parsed& parsed, const Command& command)
{
    const std::optional<std::string> name = parsed.value("--form");
    if (!name) {
        return TextForm::by_mark;
    }
    if (*name == "unicode" || *name == "plain") {
        return *name == "unicode" ? TextForm::unicode : TextForm::plain;
    }
    wrong_usage(command, "no form " + escaped(*name) + ": the forms are unicode and plain");
    return std::nullopt;
}

std::optional<std::vector<unsigned char>> converted_text(
    const std::string& name, std::span<const unsigned char> text, TextForm form, bool editor_lines)
{
    AtasciiText converted = to_atascii(text, form);
    if (converted.form == "unknown") {
        say(name,
            "the text has no {ATASCII} mark, and the Unicode form and plain text read it differently: "
            "give --form unicode or --form plain");
        return std::nullopt;
    }
    for (const TextProblem& problem : converted.problems) {
        // Column 0 is the whole line's.
        if (problem.column != 0) {
            say(name, std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.text);
        } else if (editor_lines) {
            say(name, std::to_string(problem.line) + ": " + problem.text);
        }
    }
    return std::move(converted.atascii);
}

namespace {

// The input in ATASCII, read in the form given, to standard output.
int write_atascii(const Input& input, TextForm form, bool editor_lines)
{
    const std::optional<std::vector<unsigned char>> atascii
        = converted_text(input.name, input.bytes, form, editor_lines);
    return atascii ? write_result(*atascii) : status_failed;
}

int run_from_unicode(const Parsed& parsed)
{
    // The bytes back, as to-unicode had them: a line's length is no concern of theirs.
    const std::optional<Input> input = read_input(parsed);
    return input ? write_atascii(*input, TextForm::unicode, false) : status_failed;
}

int run_to_atari(const Parsed& parsed)
{
    const std::optional<TextForm> form = form_named(parsed, to_atari_command);
    if (!form) {
        return status_usage;
    }
    const std::optional<Input> input = read_input(parsed);
    return input ? write_atascii(*input, *form, true) : status_failed;
}

} // namespace

const Command list_command{"list", "list [--dialect NAME] [FILE]", "a SAVEd BASIC program's listing",
    "Lists a program kept with SAVE by Atari BASIC or Turbo-BASIC XL, from FILE or standard input,\n"
    "to standard output in ATASCII, as LIST writes it (harlune converts it). The dialect listed and\n"
    "why, and each problem with its line, go to standard error. Exit status 1 when nothing could\n"
    "be listed or something could not. A file that is plainly no such program (Atari text, a binary\n"
    "load file, a disk image) is refused, with what it is.\n\n"
    "  --dialect NAME  list as this dialect: atari (Atari BASIC) or turbo (Turbo-BASIC XL)\n",
    list_options, 0, 1, run_list};

const Command to_unicode_command{"to-unicode", "to-unicode [FILE]", "ATASCII to the Unicode form",
    "Writes ATASCII from FILE or standard input in the Unicode form: UTF-8 text that reads as the\n"
    "Atari showed it, its first line {ATASCII}, which from-unicode turns back into the same bytes.\n",
    {}, 0, 1, run_to_unicode};

const Command from_unicode_command{"from-unicode", "from-unicode [FILE]", "the Unicode form back to ATASCII",
    "Writes the Unicode form from FILE or standard input back as ATASCII: from-unicode then\n"
    "to-unicode gives the same bytes. What cannot be converted is said on standard error, by line\n"
    "and column.\n",
    {}, 0, 1, run_from_unicode};

const Command to_atari_command{"to-atari", "to-atari [--form unicode|plain] [FILE]", "a PC's text to ATASCII",
    "Converts a PC's text from FILE or standard input to ATASCII, as the page's To Atari does: the\n"
    "Unicode form where the text starts with its {ATASCII} mark, else plain text (line ends to 155,\n"
    "tabs to 127). Where the two forms would read the text differently and it has no mark, nothing\n"
    "is written until --form says which. Each replacement is said on standard error, by line and\n"
    "column, and each line too long for the Atari's editor by its line.\n\n"
    "  --form unicode|plain  read the text in this form, whatever its first line\n",
    form_options, 0, 1, run_to_atari};

} // namespace harlune::cli
