#pragma once

// Builds SAVEd BASIC programs byte by byte from a readable description, as the Atari lays them
// out: the header, the variable name and value tables, the statement table and the direct-mode
// line after it.

#include "test_bytes.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::test {

// A statement: its token and the tokens after it. The builder adds the end of statement (20)
// between statements and the end of line (22) after the last, as the Atari's tokenizer does,
// except after THEN and in REM, DATA and ERROR- text, which end with 155 instead.
struct Statement {
    unsigned char token;
    ByteVector tokens;
};

struct BasicLine {
    unsigned number;
    std::vector<Statement> statements;
};

inline ByteVector text(std::string_view chars)
{
    return ByteVector(chars.begin(), chars.end());
}

// Token 14 and the six bytes of the floating point, given as they are stored.
inline ByteVector number(const ByteVector& six)
{
    return joined({{14}, six});
}

// A whole number below 10^10, as the tokenizer stores it.
inline ByteVector integer(unsigned long long value)
{
    ByteVector pairs;
    do {
        const auto pair = static_cast<unsigned>(value % 100);
        pairs.insert(pairs.begin(), static_cast<unsigned char>(pair / 10 << 4 | pair % 10));
        value /= 100;
    } while (value != 0);
    ByteVector six{static_cast<unsigned char>(0x40 + pairs.size() - 1)};
    six.insert(six.end(), pairs.begin(), pairs.end());
    six.resize(6);
    return number(six);
}

inline ByteVector string(const ByteVector& chars)
{
    return joined({{15, static_cast<unsigned char>(chars.size())}, chars});
}

inline unsigned char variable(std::size_t index)
{
    return static_cast<unsigned char>(0x80 + index);
}

inline ByteVector line_bytes(const BasicLine& line)
{
    ByteVector bytes = joined({word_bytes(line.number), {0}});
    for (std::size_t i = 0; i < line.statements.size(); ++i) {
        const Statement& statement = line.statements[i];
        const std::size_t offset_at = bytes.size();
        bytes.push_back(0);
        bytes.push_back(statement.token);
        bytes.insert(bytes.end(), statement.tokens.begin(), statement.tokens.end());
        const bool ends_in_text = statement.token == 0 || statement.token == 1 || statement.token == 55;
        const bool then = !statement.tokens.empty() && statement.tokens.back() == 27;
        if (ends_in_text) {
            bytes.push_back(155);
        } else if (!then) {
            bytes.push_back(i + 1 == line.statements.size() ? 22 : 20);
        }
        bytes[offset_at] = static_cast<unsigned char>(bytes.size());
    }
    bytes[2] = static_cast<unsigned char>(bytes.size());
    return bytes;
}

// Where SAVE put the program: the names' address from LOMEM, 256 unless Atari BASIC revision B
// moved the program up 16 bytes on each LOAD, and the direct-mode line's number.
struct SavedAt {
    std::size_t names_address = 0x0100;
    unsigned direct_line = 32768;
};

// Variable names end in $ for strings and ( for arrays, as the name table keeps them.
inline ByteVector saved_program(
    const std::vector<std::string>& variables, const std::vector<BasicLine>& lines, const SavedAt& at = {})
{
    ByteVector names;
    ByteVector values;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const std::string& name = variables[i];
        names.insert(names.end(), name.begin(), name.end());
        names.back() |= 0x80;
        const unsigned char type = name.back() == '$' ? 0x80 : name.back() == '(' ? 0x40 : 0x00;
        const ByteVector value{type, static_cast<unsigned char>(i), 0, 0, 0, 0, 0, 0};
        values.insert(values.end(), value.begin(), value.end());
    }
    ByteVector statements;
    for (const BasicLine& line : lines) {
        const ByteVector bytes = line_bytes(line);
        statements.insert(statements.end(), bytes.begin(), bytes.end());
    }
    const ByteVector direct = line_bytes({at.direct_line, {{25, string(text("D:X"))}}}); // SAVE "D:X"

    const std::size_t start = at.names_address;
    const std::size_t name_end = start + names.size();
    const std::size_t value_start = name_end + 1; // after the name table's closing 0
    const std::size_t statement_start = value_start + values.size();
    const std::size_t direct_start = statement_start + statements.size();
    ByteVector saved;
    for (const std::size_t word :
        {std::size_t{0}, start, name_end, value_start, statement_start, direct_start, direct_start + direct.size()}) {
        saved = joined({saved, word_bytes(word)});
    }
    return joined({saved, names, {0}, values, statements, direct});
}

// The listing that LIST writes for these lines of text: each ends with 155.
inline ByteVector listing(const std::vector<std::string>& lines)
{
    ByteVector bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(155);
    }
    return bytes;
}

} // namespace harlune::test
