#include "basic/listing.hpp"
#include "bytes.hpp"
#include "convert.hpp"
#include "digits.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string_view>

namespace harlune {
namespace {

constexpr std::size_t header_size = 14;
constexpr unsigned last_line_number = 32767;
constexpr unsigned direct_mode_line = 32768;
// Where BASIC keeps the variable names, as an address from LOMEM: after the tokenizer's 256 bytes.
constexpr unsigned name_table_address = 0x100;
// Longer names and deeper indentation are taken as damage: without a bound, a crafted file of a
// few kilobytes would list as gigabytes.
constexpr std::size_t longest_name = 128;
constexpr int deepest_indentation = 32;

// Statement tokens: Atari BASIC's 0 to 55, then Turbo-BASIC XL's from 56.
constexpr std::size_t first_turbo_statement = 56;
constexpr std::array<std::string_view, 101> statement_names = {"REM", "DATA", "INPUT", "COLOR", "LIST", "ENTER", "LET",
    "IF", "FOR", "NEXT", "GOTO", "GO TO", "GOSUB", "TRAP", "BYE", "CONT", "COM", "CLOSE", "CLR", "DEG", "DIM", "END",
    "NEW", "OPEN", "LOAD", "SAVE", "STATUS", "NOTE", "POINT", "XIO", "ON", "POKE", "PRINT", "RAD", "READ", "RESTORE",
    "RETURN", "RUN", "STOP", "POP", "?", "GET", "PUT", "GRAPHICS", "PLOT", "POSITION", "DOS", "DRAWTO", "SETCOLOR",
    "LOCATE", "SOUND", "LPRINT", "CSAVE", "CLOAD", "", "ERROR-", "DPOKE", "MOVE", "-MOVE", "*F", "REPEAT", "UNTIL",
    "WHILE", "WEND", "ELSE", "ENDIF", "BPUT", "BGET", "FILLTO", "DO", "LOOP", "EXIT", "DIR", "LOCK", "UNLOCK", "RENAME",
    "DELETE", "PAUSE", "TIME$=", "PROC", "EXEC", "ENDPROC", "FCOLOR", "*L", "--", "RENUM", "DEL", "DUMP", "TRACE",
    "TEXT", "BLOAD", "BRUN", "GO#", "#", "*B", "PAINT", "CLS", "DSOUND", "CIRCLE", "%PUT", "%GET"};

namespace statement {
constexpr unsigned char rem = 0, data = 1, if_ = 7, for_ = 8, next = 9, implied_let = 54, syntax_error = 55;
constexpr unsigned char repeat = 60, until = 61, while_ = 62, wend = 63, else_ = 64, endif = 65, do_ = 69, loop = 70;
constexpr unsigned char proc = 79, endproc = 81, dashes = 84;
} // namespace statement

// How LIST prints an operator or function token: not at all (no dialect defines it), bare, or
// with a blank on each side (the word operators).
enum class Print : unsigned char { undefined, bare, spaced };
struct Operator {
    std::string_view name;
    Print print;
};
constexpr Operator undefined{"", Print::undefined};
constexpr Operator bare(std::string_view name)
{
    return {name, Print::bare};
}
constexpr Operator spaced(std::string_view name)
{
    return {name, Print::spaced};
}

// Tokens 0x0E to 0x54 are Atari BASIC's, 0x55 on and the hex constant 0x0D Turbo-BASIC XL's. The
// parentheses of arrays print nothing, since an array's name ends in its "(".
constexpr unsigned char first_turbo_operator = 0x55;
constexpr std::array<Operator, 0x6E> operators = {undefined, undefined, undefined, undefined, undefined, undefined,
    undefined, undefined, undefined, undefined, undefined, undefined, undefined, undefined, undefined, undefined,
    undefined, undefined, bare(","), bare("$"), bare(":"), bare(";"), bare(""), spaced("GOTO"), spaced("GOSUB"),
    spaced("TO"), spaced("STEP"), spaced("THEN"), bare("#"), bare("<="), bare("<>"), bare(">="), bare("<"), bare(">"),
    bare("="), bare("^"), bare("*"), bare("+"), bare("-"), bare("/"), spaced("NOT"), spaced("OR"), spaced("AND"),
    bare("("), bare(")"), bare("="), bare("="), bare("<="), bare("<>"), bare(">="), bare("<"), bare(">"), bare("="),
    bare("+"), bare("-"), bare("("), bare(""), bare(""), bare("("), bare("("), bare(","), bare("STR$"), bare("CHR$"),
    bare("USR"), bare("ASC"), bare("VAL"), bare("LEN"), bare("ADR"), bare("ATN"), bare("COS"), bare("PEEK"),
    bare("SIN"), bare("RND"), bare("FRE"), bare("EXP"), bare("LOG"), bare("CLOG"), bare("SQR"), bare("SGN"),
    bare("ABS"), bare("INT"), bare("PADDLE"), bare("STICK"), bare("PTRIG"), bare("STRIG"), bare("DPEEK"), bare("&"),
    bare("!"), bare("INSTR"), bare("INKEY$"), spaced("EXOR"), bare("HEX$"), bare("DEC"), spaced("DIV"), bare("FRAC"),
    bare("TIME$"), bare("TIME"), spaced("MOD"), spaced("EXEC"), bare("RND"), bare("RAND"), bare("TRUNC"), bare("%0"),
    bare("%1"), bare("%2"), bare("%3"), spaced("GO#"), bare("UINSTR"), bare("ERR"), bare("ERL")};

namespace token {
constexpr unsigned char turbo_variable = 0x00, hex_constant = 0x0D, number = 0x0E, string = 0x0F, then = 0x1B;
} // namespace token
constexpr std::size_t number_size = 6;

// Built by appending: GCC 12 warns of an overlap that cannot happen in "..." + std::string.
std::string with_number(std::string_view before, std::size_t number, std::string_view after = "")
{
    std::string text(before);
    text += to_decimal(number);
    text += after;
    return text;
}

// The Atari's six-byte floating point as LIST prints it: a sign bit and an exponent of 100 biased
// by 64, then ten BCD digits. Plain from 0.01 to below 1E+10, in exponent form outside.
std::string listed_number(std::span<const unsigned char, number_size> bytes)
{
    std::string digits;
    for (std::size_t i = 1; i < number_size; ++i) {
        digits += static_cast<char>('0' + (bytes[i] >> 4));
        digits += static_cast<char>('0' + (bytes[i] & 0x0F));
    }
    if (digits.find_first_not_of('0') == std::string::npos) {
        return "0";
    }
    std::string out = (bytes[0] & 0x80) != 0 ? "-" : "";
    const int exponent = (bytes[0] & 0x7F) - 64;
    if (exponent >= -1 && exponent <= 4) {
        const std::size_t point = 2 * static_cast<std::size_t>(exponent + 1);
        std::string whole = digits.substr(0, point);
        std::string fraction = digits.substr(point);
        whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += whole.empty() ? "0" : whole;
        if (!fraction.empty()) {
            out += '.';
            out += fraction;
        }
        return out;
    }
    int decimal_exponent = 2 * exponent;
    if (digits[0] == '0') {
        digits.erase(0, 1);
    } else {
        ++decimal_exponent;
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += decimal_exponent < 0 ? "E-" : "E+";
    const auto magnitude = static_cast<unsigned long>(decimal_exponent < 0 ? -decimal_exponent : decimal_exponent);
    if (magnitude < 10) {
        out += '0';
    }
    out += to_decimal(magnitude);
    return out;
}

// Turbo-BASIC XL keeps a hex constant as its value in floating point; LIST gives it back in hex,
// two digits below 256 and four from there: the digits for the value listed in decimal, or none
// where it is not a whole number from 0 to 65535 (LIST prints the decimal after the $ then).
std::optional<std::string> listed_hex(const std::string& decimal)
{
    if (decimal.size() > 5 || decimal.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long value = std::accumulate(decimal.begin(), decimal.end(), 0UL,
        [](unsigned long sum, char digit) { return 10 * sum + static_cast<unsigned long>(digit - '0'); });
    if (value > 0xFFFF) {
        return std::nullopt;
    }
    return to_hex(value, value < 0x100 ? 2 : 4);
}

bool valid_name(std::string_view name)
{
    if (name.empty() || name.size() > longest_name || name[0] < 'A' || name[0] > 'Z') {
        return false;
    }
    std::string_view body = name;
    if (body.back() == '$' || body.back() == '(') {
        body.remove_suffix(1);
    }
    return std::all_of(
        body.begin(), body.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// What was read, and what is wrong in the file, as far as that part of it tells.
template <typename Value>
struct WithProblems {
    Value value;
    std::vector<BasicProblem> problems;
};

// The header's seven words: LOMEM's offset from itself (0), then, as addresses from LOMEM, the
// variable names, their end, the values, the statements, the direct-mode line and the end. The
// bytes after the header are those from the names' address on.
struct Header {
    unsigned lomem;
    unsigned names;
    unsigned names_end;
    unsigned values;
    unsigned statements;
    unsigned direct;
    unsigned end;
};

Header header_words(Bytes saved)
{
    return {word(saved, 0), word(saved, 2), word(saved, 4), word(saved, 6), word(saved, 8), word(saved, 10),
        word(saved, 12)};
}

bool in_order(const Header& h)
{
    return h.names <= h.names_end && h.names_end <= h.values && h.values <= h.statements && h.statements <= h.direct
        && h.direct <= h.end;
}

// Where an address of an ordered header lies in the file.
std::size_t offset_of(const Header& h, unsigned address)
{
    return std::size_t{address} - h.names + header_size;
}

// How the names end. SAVE writes a 0 at the names' end address and the values right after it, each
// name ending in a byte with bit 7 set; protected programs have the 0 overwritten, or the end
// address a byte early (at the last name's end, the 0 after it) or a byte late (after the 0).
enum class NamesEnd : unsigned char { saved, overwritten, early, late, broken };

// For an ordered header whose values lie inside the file.
NamesEnd names_end(Bytes saved, const Header& h)
{
    const std::size_t end = offset_of(h, h.names_end);
    const std::size_t length = h.names_end - h.names;
    const auto ends_a_name = [&](std::size_t at) { return (saved[at] & 0x80U) != 0; };
    switch (h.values - h.names_end) {
    case 1:
        if (length != 0 && !ends_a_name(end - 1)) {
            return NamesEnd::broken;
        }
        return saved[end] == 0 ? NamesEnd::saved : NamesEnd::overwritten;
    case 2: return ends_a_name(end) && saved[end + 1] == 0 ? NamesEnd::early : NamesEnd::broken;
    case 0:
        return length != 0 && saved[end - 1] == 0 && (length == 1 || ends_a_name(end - 2)) ? NamesEnd::late
                                                                                           : NamesEnd::broken;
    default: return NamesEnd::broken;
    }
}

// "a", "a and b", "a, b and c", with the last word given.
std::string in_words(std::span<const std::string> parts, std::string_view last)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += i == 0 ? "" : i + 1 == parts.size() ? last : ", ";
        text += parts[i];
    }
    return text;
}

struct Tables {
    std::span<const unsigned char> names;
    std::span<const unsigned char> values;
    std::span<const unsigned char> lines;
    std::span<const unsigned char> direct; // the direct-mode line
    std::vector<std::string> forgiven; // what LOAD takes but SAVE does not write, as clauses
};

// What a header that LOAD takes may hold that SAVE does not write.
std::vector<std::string> forgiven(Bytes saved, const Header& h, NamesEnd end)
{
    std::vector<std::string> clauses;
    if (h.names != name_table_address) {
        const bool higher = h.names > name_table_address;
        const unsigned moved = higher ? h.names - name_table_address : name_table_address - h.names;
        std::string clause = with_number("its header places it ", moved,
            higher ? " bytes higher in memory than usual" : " bytes lower in memory than usual");
        if (higher && moved % 16 == 0) {
            clause += ", as Atari BASIC revision B moves a program 16 bytes up each time it loads it";
        }
        clauses.push_back(std::move(clause));
    }
    const unsigned direct_number = word(saved, offset_of(h, h.direct));
    if (direct_number != direct_mode_line) {
        clauses.push_back(with_number("the command that saved it is numbered ", direct_number, " instead of 32768"));
    }
    switch (end) {
    case NamesEnd::overwritten: clauses.emplace_back("the 0 byte that ends its variable names was overwritten"); break;
    case NamesEnd::early: clauses.emplace_back("its header ends the variable names a byte early"); break;
    case NamesEnd::late: clauses.emplace_back("its header ends the variable names a byte late"); break;
    case NamesEnd::saved:
    case NamesEnd::broken: break;
    }
    return clauses;
}

// Each table is clamped into the file and after the one before it.
WithProblems<Tables> read_header(std::span<const unsigned char> saved)
{
    WithProblems<Tables> read;
    std::vector<BasicProblem>& problems = read.problems;
    if (saved.size() < header_size) {
        problems.push_back({-1, "the file is too short for the header of a SAVEd program"});
        return read;
    }
    const Header h = header_words(saved);
    if (h.lomem != 0) {
        problems.push_back({-1, "the header does not start with 0: this may not be a SAVEd program"});
    }
    std::array<std::size_t, 6> at{};
    std::size_t previous = header_size;
    bool clamped = false;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const unsigned address = word(saved, 2 + 2 * i);
        const std::size_t offset = address < h.names ? 0 : address - h.names + header_size;
        at[i] = std::clamp(offset, previous, saved.size());
        clamped = clamped || at[i] != offset;
        previous = at[i];
    }
    std::size_t names_end_at = at[1];
    if (clamped) {
        problems.push_back(
            {-1, "the header points outside the file or out of order: the file is damaged or cut short"});
    } else {
        if (at[5] < saved.size()) {
            problems.push_back(
                {-1, to_decimal(saved.size() - at[5]) + " bytes after the end of the program were left out"});
        }
        const NamesEnd end = names_end(saved, h);
        names_end_at += end == NamesEnd::early ? 1 : 0;
        if (at[4] + 2 <= at[5]) {
            read.value.forgiven = forgiven(saved, h, end);
        }
    }
    // at: variable names, their end, variable values, statements, the direct-mode line, the end.
    read.value.names = saved.subspan(at[0], names_end_at - at[0]);
    read.value.values = saved.subspan(at[2], at[3] - at[2]);
    read.value.lines = saved.subspan(at[3], at[4] - at[3]);
    read.value.direct = saved.subspan(at[4], at[5] - at[4]);
    return read;
}

// A variable whose name is missing or scrambled (as "protected" programs do) is shown as V and its
// number, with the $ or ( that its value entry's type calls for.
WithProblems<std::vector<std::string>> read_names(const Tables& tables)
{
    WithProblems<std::vector<std::string>> read;
    std::vector<std::string>& names = read.value;
    std::string name;
    for (const unsigned char c : tables.names) {
        name += static_cast<char>(c & 0x7F);
        if ((c & 0x80) != 0) {
            names.push_back(name);
            name.clear();
        }
    }
    const std::size_t count = std::max(names.size(), tables.values.size() / 8);
    names.resize(count);
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (valid_name(names[i])) {
            continue;
        }
        ++replaced;
        names[i] = with_number("V", i);
        if (8 * i < tables.values.size()) {
            const unsigned char type = tables.values[8 * i];
            names[i] += (type & 0x80) != 0 ? "$" : (type & 0x40) != 0 ? "(" : "";
        }
    }
    if (replaced != 0) {
        read.problems.push_back({-1,
            to_decimal(replaced)
                + " variable names are missing or scrambled: they are shown as V and the variable's number"});
    }
    return read;
}

struct Line {
    unsigned number;
    std::string text; // the statements, as LIST prints them
    int indent; // the levels that Turbo-BASIC XL's LIST indents it by
};

// Lists the statement table with Atari BASIC's tokens alone, or with Turbo-BASIC XL's too, and
// notes the first token that only Turbo-BASIC XL has and the first that neither has, as a clause
// of the sentence that gives the dialect's reason.
class Lister {
public:
    Lister(std::span<const unsigned char> table, const std::vector<std::string>& names, bool turbo)
        : table_(table),
          names_(names),
          turbo_known_(turbo)
    {
    }

    // The lines, and what is wrong in them.
    WithProblems<std::vector<Line>> list()
    {
        std::vector<Line> listed = lines();
        return {std::move(listed), std::move(problems_)};
    }

    const std::string& turbo_token() const { return turbo_token_; }
    const std::string& unknown_token() const { return unknown_token_; }

private:
    std::vector<Line> lines()
    {
        std::vector<Line> lines;
        std::size_t at = 0;
        while (table_.size() - at >= 3) {
            const unsigned number = word(table_, at);
            const std::size_t length = table_[at + 2];
            line_ = static_cast<long>(number);
            if (number > last_line_number) {
                problem("a line number past 32767 stands before the end of the statement table: the lines from it "
                        "are left out");
                return lines;
            }
            if (length < 3) {
                problem(with_number(
                    "the line length is ", length, ", shorter than a line: the lines after it cannot be found"));
                return lines;
            }
            std::size_t end = at + length;
            if (end > table_.size()) {
                problem("the line runs past the end of the statement table");
                end = table_.size();
            }
            lines.push_back(line(at, end));
            at += length;
            if (at > table_.size()) {
                return lines;
            }
        }
        if (at != table_.size()) {
            line_ = -1;
            problem("the statement table ends inside a line");
        }
        return lines;
    }

    // Turbo-BASIC XL's LIST indents a line by the depth of the blocks open before it, one level
    // less when it starts by closing one, and counts the depth statement by statement, never
    // below 0: a line that closes more blocks than are open and then opens one leaves one open.
    Line line(std::size_t start, std::size_t end)
    {
        Line result{static_cast<unsigned>(line_), "", depth_};
        text_.clear();
        std::size_t at = start + 3;
        bool first = true;
        while (at < end) {
            const std::size_t next = start + table_[at];
            if (next <= at) {
                problem("a statement offset does not advance: the rest of the line is left out");
                break;
            }
            std::size_t statement_end = next;
            if (statement_end > end) {
                problem("a statement runs past the end of its line");
                statement_end = end;
            }
            if (at + 1 < statement_end) {
                const Block block = statement(table_.subspan(at + 1, statement_end - at - 1));
                if (first && (block == Block::closes || block == Block::turns)) {
                    --result.indent;
                }
                depth_ = std::max(depth_ + (block == Block::opens ? 1 : block == Block::closes ? -1 : 0), 0);
                first = false;
            }
            at = next;
        }
        result.indent = std::clamp(result.indent, 0, deepest_indentation);
        result.text = std::move(text_);
        return result;
    }

    // What a statement does to Turbo-BASIC XL's indentation: ELSE turns a block, printed one
    // level out.
    enum class Block { none, opens, closes, turns };

    Block statement(std::span<const unsigned char> bytes)
    {
        const unsigned char token = bytes[0];
        const std::span<const unsigned char> rest = bytes.subspan(1);
        if (token >= (turbo_known_ ? statement_names.size() : first_turbo_statement)) {
            problem(with_number("keyword number ", token, not_known()));
            note_unknown(with_number("keyword number ", token));
            text_ += with_number("[statement ", token, "] ");
        } else {
            if (token >= first_turbo_statement) {
                note_turbo(statement_names[token]);
            }
            if (token == statement::dashes) {
                text_ += std::string(30, '-');
            } else if (token != statement::implied_let) {
                text_ += statement_names[token];
                text_ += ' ';
            }
        }
        if (token == statement::rem || token == statement::data || token == statement::syntax_error) {
            const std::size_t length
                = !rest.empty() && rest.back() == atascii_end_of_line ? rest.size() - 1 : rest.size();
            text_.append(reinterpret_cast<const char*>(rest.data()), length);
            return Block::none;
        }
        const bool then = expression(rest);
        switch (token) {
        case statement::if_: return then ? Block::none : Block::opens;
        case statement::for_:
        case statement::repeat:
        case statement::while_:
        case statement::do_:
        case statement::proc: return Block::opens;
        case statement::next:
        case statement::until:
        case statement::wend:
        case statement::endif:
        case statement::loop:
        case statement::endproc: return Block::closes;
        case statement::else_: return Block::turns;
        default: return Block::none;
        }
    }

    // Prints the tokens after a statement's keyword; true when THEN was among them.
    bool expression(std::span<const unsigned char> bytes)
    {
        bool then = false;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const unsigned char token = bytes[at++];
            if (token >= 0x80 || (turbo_known_ && token == token::turbo_variable)) {
                if (token == token::turbo_variable) {
                    if (at == bytes.size()) {
                        problem("a variable past the 128th is cut short");
                        break;
                    }
                    note_turbo("a variable past the 128th");
                }
                const std::size_t index = token >= 0x80 ? token - 0x80U : 0x80U + (bytes[at++] & 0x7FU);
                variable(index);
            } else if (token == token::number || (turbo_known_ && token == token::hex_constant)) {
                if (bytes.size() - at < number_size) {
                    problem("a numeric constant is cut short");
                    break;
                }
                const auto value = bytes.subspan(at).first<number_size>();
                const std::string decimal = listed_number(value);
                if (token == token::number) {
                    text_ += decimal;
                } else {
                    note_turbo("a hex constant");
                    const std::optional<std::string> hex = listed_hex(decimal);
                    if (!hex) {
                        problem("a hex constant is not a whole number from 0 to 65535");
                    }
                    text_ += '$';
                    text_ += hex.value_or(decimal);
                }
                at += number_size;
            } else if (token == token::string) {
                const std::size_t length = at < bytes.size() ? bytes[at++] : 1;
                const std::size_t kept = std::min(length, bytes.size() - at);
                if (kept < length) {
                    problem("a string constant is cut short");
                }
                text_ += '"';
                text_.append(reinterpret_cast<const char*>(bytes.data() + at), kept);
                text_ += '"';
                at += kept;
            } else if (token >= (turbo_known_ ? operators.size() : first_turbo_operator)
                || operators[token].print == Print::undefined) {
                problem(with_number("operator or function number ", token, not_known()));
                note_unknown(with_number("operator or function number ", token));
                text_ += with_number("[token ", token, "]");
            } else {
                const Operator& op = operators[token];
                if (token >= first_turbo_operator) {
                    note_turbo(op.name);
                }
                then = then || token == token::then;
                if (op.print == Print::spaced) {
                    text_ += ' ';
                    text_ += op.name;
                    text_ += ' ';
                } else {
                    text_ += op.name;
                }
            }
        }
        return then;
    }

    void variable(std::size_t index)
    {
        if (index < names_.size()) {
            text_ += names_[index];
        } else {
            problem(with_number("variable ", index, " is not in the variable tables"));
            text_ += with_number("V", index);
        }
    }

    void problem(std::string text) { problems_.push_back({line_, std::move(text)}); }

    std::string_view not_known() const
    {
        return turbo_known_ ? " is neither Atari BASIC's nor Turbo-BASIC XL's" : " is not Atari BASIC's";
    }

    // The first token that only Turbo-BASIC XL has, and the first that neither has.
    void note_turbo(std::string_view what)
    {
        if (turbo_token_.empty()) {
            turbo_token_ = clause(what);
        }
    }

    void note_unknown(std::string_view what)
    {
        if (unknown_token_.empty()) {
            unknown_token_ = clause(what);
        }
    }

    std::string clause(std::string_view what) const
    {
        std::string text = with_number("line ", static_cast<std::size_t>(line_), " has ");
        text += what;
        return text;
    }

    std::span<const unsigned char> table_;
    const std::vector<std::string>& names_;
    std::vector<BasicProblem> problems_;
    std::string text_; // the line being listed
    const bool turbo_known_;
    long line_ = -1;
    int depth_ = 0; // of Turbo-BASIC XL's blocks
    std::string turbo_token_;
    std::string unknown_token_;
};

constexpr std::size_t atari_variables = 128;
constexpr std::size_t turbo_variables = 256;

// The direct-mode line holds the command that saved the program: SAVE, token 25 and a string in
// Atari BASIC and Turbo-BASIC XL. OSS BASIC A+ numbers its statements otherwise, and its SAVE is
// token 29 (Atari BASIC's XIO, which cannot take a string first), as on the A+ programs of a real
// disk, whose first lines name BASIC A+.
bool saved_by_basic_a_plus(std::span<const unsigned char> direct)
{
    constexpr unsigned char a_plus_save = 29;
    return direct.size() >= 6 && word(direct, 0) >= direct_mode_line && direct[4] == a_plus_save
        && direct[5] == token::string;
}

// The sentence with its first letter in upper or lower case.
std::string with_first_letter(std::string sentence, bool upper)
{
    if (!sentence.empty()) {
        const char first = sentence[0];
        if (upper && first >= 'a' && first <= 'z') {
            sentence[0] = static_cast<char>(first - 'a' + 'A');
        } else if (!upper && first >= 'A' && first <= 'Z') {
            sentence[0] = static_cast<char>(first - 'A' + 'a');
        }
    }
    return sentence;
}

constexpr std::string_view atari_basic = "Atari BASIC", turbo_basic = "Turbo-BASIC XL", basic_xl = "BASIC XL",
                           basic_a_plus = "BASIC A+";

// What the program tells of its dialect, and why: keywords are kept as numbers (tokens), and a
// program may hold numbers that only some dialects give a keyword. BASIC XL numbers the keywords
// that it adds after Atari BASIC's, as Turbo-BASIC XL does, but its numbering could not be
// settled from the descriptions at hand: a program beyond Atari BASIC may be in either.
struct Told {
    BasicDialect dialect;
    std::vector<std::string> may_be;
    std::vector<BasicDialect> allowed;
    std::string reason;
};

Told told_by_keywords(const Lister& scan, std::size_t variables)
{
    constexpr auto atari = BasicDialect::atari;
    constexpr auto turbo = BasicDialect::turbo;
    const std::string or_basic_xl = "; BASIC XL's own additions could not be checked here, so it may be a BASIC XL "
                                    "program instead.";
    const bool beyond_atari = !scan.turbo_token().empty() || variables > atari_variables;
    if (!scan.unknown_token().empty()) {
        return {beyond_atari ? turbo : atari, {}, {},
            with_first_letter(scan.unknown_token(), true)
                + ", which neither Atari BASIC nor Turbo-BASIC XL has: the program is damaged, or in another BASIC "
                  "such as BASIC XL or XE, and the listing marks each such number in brackets."};
    }
    const std::vector<std::string> turbo_or_xl = {std::string(turbo_basic), std::string(basic_xl)};
    if (!scan.turbo_token().empty()) {
        return {turbo, turbo_or_xl, {turbo},
            with_first_letter(scan.turbo_token(), true) + ", which Atari BASIC lacks and Turbo-BASIC XL has"
                + or_basic_xl};
    }
    if (variables > atari_variables) {
        return {turbo, turbo_or_xl, {turbo},
            with_number("It has ", variables, " variables, more than the 128 that Atari BASIC allows") + or_basic_xl};
    }
    return {atari, {std::string(atari_basic), std::string(turbo_basic)}, {atari, turbo},
        "Every keyword in it is both Atari BASIC's and Turbo-BASIC XL's, and nothing else in it tells the two apart; "
        "Turbo-BASIC XL would list it alike but for indenting its loops and blocks."};
}

} // namespace

std::string_view dialect_name(BasicDialect dialect) noexcept
{
    switch (dialect) {
    case BasicDialect::atari: return atari_basic;
    case BasicDialect::turbo: return turbo_basic;
    case BasicDialect::decide: break;
    }
    return "";
}

std::string dialects_phrase(std::span<const std::string> dialects)
{
    return in_words(dialects, " or ");
}

BasicListing list_basic_program(std::span<const unsigned char> saved, BasicDialect asked)
{
    BasicListing result;
    WithProblems<Tables> header = read_header(saved);
    const Tables& tables = header.value;
    WithProblems<std::vector<std::string>> named = read_names(tables);
    const std::vector<std::string>& names = named.value;
    result.problems = std::move(header.problems);
    for (BasicProblem& problem : named.problems) {
        result.problems.push_back(std::move(problem));
    }
    // Turbo-BASIC XL's tokens are Atari BASIC's and more, so a listing with them all tells both
    // what the tokens call for and, but for the indentation, Atari BASIC's listing.
    Lister scan(tables.lines, names, true);
    WithProblems<std::vector<Line>> listed = scan.list();
    Told told = saved_by_basic_a_plus(tables.direct)
        ? Told{BasicDialect::decide, {std::string(basic_a_plus)}, {BasicDialect::atari, BasicDialect::turbo},
            "The SAVE command kept at its end is numbered as BASIC A+ numbers its keywords, not as Atari BASIC "
            "does, so listed as Atari BASIC or Turbo-BASIC XL it would show wrong keywords."}
        : told_by_keywords(scan, names.size());
    result.dialect = asked == BasicDialect::decide ? told.dialect : asked;
    result.certain = told.may_be.size() == 1 && (asked == BasicDialect::decide || told.dialect == asked);
    result.may_be = std::move(told.may_be);
    result.allowed = std::move(told.allowed);
    result.reason = asked == BasicDialect::decide ? std::move(told.reason)
                                                  : "As asked: " + with_first_letter(std::move(told.reason), false);
    if (!tables.forgiven.empty()) {
        result.reason += " It loads although " + in_words(tables.forgiven, " and ") + '.';
    }
    if (result.dialect == BasicDialect::decide) {
        return result;
    }
    if (result.dialect == BasicDialect::atari && told.dialect != BasicDialect::atari) {
        listed = Lister(tables.lines, names, false).list();
    }
    for (BasicProblem& problem : listed.problems) {
        result.problems.push_back(std::move(problem));
    }
    const bool indent = result.dialect == BasicDialect::turbo;
    for (const Line& line : listed.value) {
        std::string text = to_decimal(line.number) + ' ';
        if (indent) {
            text.append(2 * static_cast<std::size_t>(line.indent), ' ');
        }
        text += line.text;
        result.listing.insert(result.listing.end(), text.begin(), text.end());
        result.listing.push_back(atascii_end_of_line);
    }
    return result;
}

// As BASIC's LOAD takes a program: the header's first word 0, its addresses in order from any base
// (Atari BASIC revision B moves a program up 16 bytes on every LOAD) and the program's bytes all in
// the file; the values in entries of 8 bytes, the names ending as SAVE writes them or a byte off
// (names_end); the direct-mode line, numbered from 32768, from STMCUR to the end; and the statement
// table's first line whole.
bool looks_like_saved_basic(std::span<const unsigned char> saved) noexcept
{
    if (saved.size() < header_size || word(saved, 0) != 0) {
        return false;
    }
    const Header h = header_words(saved);
    if (!in_order(h) || offset_of(h, h.end) > saved.size() || (h.statements - h.values) % 8 != 0
        || (h.statements - h.values) / 8 > turbo_variables || h.end - h.direct < 3
        || names_end(saved, h) == NamesEnd::broken) {
        return false;
    }
    const std::size_t direct = offset_of(h, h.direct);
    if (word(saved, direct) < direct_mode_line || saved[direct + 2] != h.end - h.direct) {
        return false;
    }
    if (h.statements == h.direct) {
        return true;
    }
    const std::size_t first = offset_of(h, h.statements);
    const unsigned length = h.direct - h.statements < 5 ? 0 : saved[first + 2];
    const unsigned next_statement = length == 0 ? 0 : saved[first + 3];
    return word(saved, first) <= last_line_number && length <= h.direct - h.statements && next_statement >= 5
        && next_statement <= length;
}

} // namespace harlune
