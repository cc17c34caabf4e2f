#include "text/pc_text.hpp"

#include "convert.hpp"
#include "digits.hpp"
#include "text/unicode_text.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace harlune {
namespace {

constexpr std::array<unsigned char, 3> byte_order_mark = {0xEF, 0xBB, 0xBF};
constexpr std::size_t longest_name = 8; // DEL LINE
// A run of characters that cannot be converted is reported once, naming its first few.
constexpr std::size_t characters_named = 8;

std::string quoted(std::string_view text)
{
    return '"' + std::string(text) + '"';
}

// As Unicode names a code point: U+ and at least four hexadecimal digits.
std::string code_point_name(char32_t code_point)
{
    return "U+" + to_hex(code_point, 4);
}

// The ATASCII code of a character of either form that is neither a line end nor in braces.
std::optional<unsigned char> atascii_code(char32_t code_point) noexcept
{
    if (code_point == '\t') {
        return atascii_tab;
    }
    if (code_point < 0x80) {
        return static_cast<unsigned char>(code_point);
    }
    for (unsigned char code = 0; code < 0x80; ++code) {
        if (is_character(code) && shown_as(code) == code_point) {
            return code;
        }
    }
    const auto* const other = std::find_if(other_spellings.begin(), other_spellings.end(),
        [&](const OtherSpelling& spelling) { return spelling.code_point == code_point; });
    return other == other_spellings.end() ? std::nullopt : std::optional<unsigned char>(other->code);
}

// In inverse video are the inverses of the graphics characters and of the ASCII characters.
constexpr bool has_inverse(unsigned char code) noexcept
{
    return code < 0x80 && is_character(static_cast<unsigned char>(code | 0x80U));
}

bool is_mark_line(std::span<const unsigned char> text) noexcept
{
    const auto end = std::find(text.begin(), text.end(), '\n');
    auto line
        = std::string_view(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(end - text.begin()));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line == unicode_form_mark;
}

class PcTextReader {
public:
    PcTextReader(std::span<const unsigned char> text, bool names, std::size_t first_line)
        : text_(text),
          names_(names),
          line_(first_line)
    {
    }

    std::pair<std::vector<unsigned char>, std::vector<TextProblem>> read(std::size_t at) &&
    {
        while (at < text_.size()) {
            at += step(at);
        }
        end_line();
        end_atascii_line();
        return {std::move(atascii_), std::move(problems_)};
    }

private:
    // Characters in a row that cannot be converted as they are, reported as one problem.
    enum class Run { none, no_character, not_utf8 };

    // Converts what starts at `at` and says how many bytes it took.
    std::size_t step(std::size_t at)
    {
        const Utf8Character character = read_utf8(text_, at);
        if (character.size == 0) {
            add_to_run(Run::not_utf8, text_[at]);
            add(text_[at]);
            ++column_;
            return 1;
        }
        const char32_t code_point = character.code_point;
        if (code_point == '\n' || (code_point == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n')) {
            end_line();
            add(atascii_end_of_line);
            ++line_;
            column_ = 1;
            return code_point == '\r' ? 2 : 1;
        }
        if (names_ && (code_point == '{' || code_point == '}')) {
            end_run();
            if (const std::size_t size = code_point == '{' ? read_name(at) : 0; size != 0) {
                column_ += size;
                return size;
            }
            report(column_,
                quoted({reinterpret_cast<const char*>(&text_[at]), 1}) + (code_point == '{' ? " starts" : " ends")
                    + " no name of the Unicode form: it became " + quoted("?"));
            add_character(replacement_character, code_point);
        } else if (const std::optional<unsigned char> code = atascii_code(code_point)) {
            end_run();
            add_character(*code, code_point);
        } else {
            add_to_run(Run::no_character, code_point);
            add_character(replacement_character, code_point);
        }
        ++column_;
        return character.size;
    }

    // The size of the name in braces at `at`, after acting on it; 0 where it is none.
    std::size_t read_name(std::size_t at)
    {
        const auto start = text_.begin() + static_cast<std::ptrdiff_t>(at) + 1;
        const auto end = std::find(
            start, start + static_cast<std::ptrdiff_t>(std::min(longest_name + 1, text_.size() - at - 1)), '}');
        if (end == text_.end() || *end != '}') {
            return 0;
        }
        const std::string_view name(reinterpret_cast<const char*>(&*start), static_cast<std::size_t>(end - start));
        if (name == inverse_start) {
            inverse_column_ = inverse_column_ == 0 ? column_ : inverse_column_;
        } else if (name == inverse_end) {
            inverse_column_ = 0;
        } else if (const auto* const control = std::find_if(control_names.begin(), control_names.end(),
                       [&](const ControlName& known) { return known.name == name; });
                   control != control_names.end()) {
            add(control->code);
        } else {
            return 0;
        }
        return name.size() + 2;
    }

    void add_character(unsigned char atascii, char32_t read)
    {
        if (inverse_column_ == 0) {
            add(atascii);
        } else if (has_inverse(atascii)) {
            add(atascii | 0x80U);
        } else {
            // Only ASCII has no inverse: its control characters are named by their code.
            const std::string character
                = read < ' ' || read == 0x7F ? code_point_name(read) : quoted(std::string(1, static_cast<char>(read)));
            report(column_, character + " has no inverse video: it was kept as it is");
            add(atascii);
        }
    }

    void add(unsigned code)
    {
        if (code == atascii_end_of_line) {
            end_atascii_line();
        } else {
            ++atascii_line_length_;
        }
        atascii_.push_back(static_cast<unsigned char>(code));
    }

    // The end of a line of the text: each line stands alone.
    void end_line()
    {
        end_run();
        if (inverse_column_ != 0) {
            report(inverse_column_, "{INV} has no {/INV} on its line: the inverse video ends with the line");
            inverse_column_ = 0;
        }
    }

    void end_atascii_line()
    {
        if (atascii_line_length_ > longest_editor_line) {
            report(0,
                "the line is " + to_decimal(atascii_line_length_) + " characters long: the Atari's editor takes "
                    + to_decimal(longest_editor_line) + ", so ENTER would cut it");
        }
        atascii_line_length_ = 0;
    }

    void add_to_run(Run run, char32_t item)
    {
        if (run != run_) {
            end_run();
            run_ = run;
            run_column_ = column_;
        }
        if (++run_size_ <= characters_named) {
            if (run == Run::not_utf8) {
                run_named_ += ' ' + to_decimal(item);
            } else {
                run_shown_ += to_utf8(item);
                run_named_ += ' ' + code_point_name(item);
            }
        }
    }

    void end_run()
    {
        if (run_ == Run::none) {
            return;
        }
        const bool one = run_size_ == 1;
        std::string named = run_named_;
        if (run_size_ > characters_named) {
            named += " \u2026 (" + to_decimal(run_size_) + (run_ == Run::not_utf8 ? " bytes)" : " characters)");
        }
        if (run_ == Run::not_utf8) {
            report(run_column_,
                (one ? "byte" : "bytes") + named
                    + (one ? " is not UTF-8: kept as it stands, as an ATASCII byte"
                           : " are not UTF-8: kept as they stand, as ATASCII bytes"));
        } else {
            report(run_column_,
                quoted(run_shown_ + (run_size_ > characters_named ? "\u2026" : "")) + " (" + named.substr(1) + ")"
                    + (one ? " has" : " have") + " no ATASCII character: " + (one ? "it" : "each") + " became "
                    + quoted("?"));
        }
        run_ = Run::none;
        run_size_ = 0;
        run_named_.clear();
        run_shown_.clear();
    }

    void report(std::size_t column, std::string text) { problems_.push_back({line_, column, std::move(text)}); }

    std::span<const unsigned char> text_;
    bool names_; // the Unicode form: names in braces
    std::size_t line_;
    std::size_t column_ = 1;
    std::size_t inverse_column_ = 0; // where the {INV} in force stands; 0 for none
    std::size_t atascii_line_length_ = 0;
    Run run_ = Run::none;
    std::size_t run_column_ = 0;
    std::size_t run_size_ = 0;
    std::string run_named_; // its first bytes in decimal, or its first characters' code points
    std::string run_shown_; // its first characters
    std::vector<unsigned char> atascii_;
    std::vector<TextProblem> problems_;
};

} // namespace

AtasciiText to_atascii(std::span<const unsigned char> text, TextForm form)
{
    // A byte-order mark is no character of either form.
    const bool byte_order_marked = text.size() >= byte_order_mark.size()
        && std::equal(byte_order_mark.begin(), byte_order_mark.end(), text.begin());
    std::size_t at = byte_order_marked ? byte_order_mark.size() : 0;
    const bool marked = is_mark_line(text.subspan(at));
    if (form == TextForm::by_mark) {
        // Without braces, the two forms read a text alike.
        const auto is_brace = [](unsigned char byte) { return byte == '{' || byte == '}'; };
        if (marked) {
            form = TextForm::unicode;
        } else if (std::none_of(text.begin(), text.end(), is_brace)) {
            form = TextForm::plain;
        } else {
            return {"unknown", {}, {}};
        }
    }
    std::size_t first_line = 1;
    if (form == TextForm::unicode && marked) {
        const auto end = std::find(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), '\n');
        at = static_cast<std::size_t>(end - text.begin()) + (end == text.end() ? 0 : 1);
        first_line = 2;
    }
    auto [atascii, problems] = PcTextReader(text, form == TextForm::unicode, first_line).read(at);
    return {form == TextForm::unicode ? "unicode" : "plain", std::move(atascii), std::move(problems)};
}

} // namespace harlune
