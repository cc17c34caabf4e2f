#include "text/pc_text.hpp"

#include "convert.hpp"
#include "digits.hpp"
#include "text/unicode_text.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace harlune {
namespace {

constexpr std::array<unsigned char, 3> byte_order_mark = {0xEF, 0xBB, 0xBF};
constexpr std::size_t longest_name = 8; // DEL LINE
// A run of characters of one kind is reported once, naming its first few.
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

// What a character past ASCII reads as: the Unicode form's own spelling of a code, another
// spelling of it, which is reported, or nothing.
enum class Spelling : unsigned char { none, own, other };
struct Reading {
    Spelling spelling = Spelling::none;
    unsigned char code = 0;
};

// Calls visit(code point, code, spelling) for every character past ASCII that reads as a code.
template <typename Visit>
constexpr void for_each_reading(Visit visit)
{
    for (unsigned char code = 0; code < 0x80; ++code) {
        if (is_character(code) && shown_as(code) >= 0x80) {
            visit(shown_as(code), code, Spelling::own);
        }
    }
    for (const OtherSpelling& other : other_spellings) {
        visit(other.code_point, other.code, Spelling::other);
    }
}

// The readings in pages of 256 code points, of which only those that hold one are kept: a
// character is looked up by two indexes, whatever its code point.
constexpr std::size_t page_size = 256;
constexpr std::size_t page_count = 0x110000 / page_size;

constexpr std::size_t page_of(char32_t code_point) noexcept
{
    return code_point / page_size;
}

constexpr std::size_t place_in_page(char32_t code_point) noexcept
{
    return code_point % page_size;
}

constexpr std::size_t pages_held()
{
    std::array<bool, page_count> held{};
    std::size_t count = 0;
    for_each_reading([&](char32_t code_point, unsigned char, Spelling) {
        count += held[page_of(code_point)] ? 0U : 1U;
        held[page_of(code_point)] = true;
    });
    return count;
}

struct ReadingPages {
    std::array<unsigned char, page_count> page{}; // by page_of; 0 for a page that holds no reading
    std::array<std::array<Reading, page_size>, pages_held() + 1> readings{};

    constexpr Reading operator[](char32_t code_point) const noexcept
    {
        return page_of(code_point) >= page.size() ? Reading{}
                                                  : readings[page[page_of(code_point)]][place_in_page(code_point)];
    }
};

constexpr ReadingPages reading_pages = [] {
    ReadingPages table;
    unsigned char next_page = 1;
    for_each_reading([&](char32_t code_point, unsigned char code, Spelling spelling) {
        unsigned char& page = table.page[page_of(code_point)];
        page = page == 0 ? next_page++ : page;
        table.readings[page][place_in_page(code_point)] = {spelling, code};
    });
    return table;
}();

// Each page has its number, and no code point reads as two codes: each is found as it was put.
static_assert(pages_held() < 0x100 && [] {
    bool once = true;
    for_each_reading([&](char32_t code_point, unsigned char code, Spelling spelling) {
        once = once && reading_pages[code_point].code == code && reading_pages[code_point].spelling == spelling;
    });
    return once;
}());

// In inverse video are the inverses of the graphics characters and of the ASCII characters.
constexpr bool has_inverse(unsigned char code) noexcept
{
    return code < 0x80 && is_character(static_cast<unsigned char>(code | 0x80U));
}

// The text after a byte-order mark, which is no character of either form.
std::span<const unsigned char> without_byte_order_mark(std::span<const unsigned char> text) noexcept
{
    const bool marked = text.size() >= byte_order_mark.size()
        && std::equal(byte_order_mark.begin(), byte_order_mark.end(), text.begin());
    return text.subspan(marked ? byte_order_mark.size() : 0);
}

// A text with CR and no LF ends its lines in CR alone, as old Macs wrote them. Anywhere else a CR
// that no LF follows is the code 13, as the program writes that graphics character.
bool lines_end_in_cr(std::span<const unsigned char> text) noexcept
{
    return std::find(text.begin(), text.end(), '\n') == text.end()
        && std::find(text.begin(), text.end(), '\r') != text.end();
}

// The size of the text's first line with its line end where that line is the mark, else 0.
std::size_t mark_line_size(std::span<const unsigned char> text) noexcept
{
    const unsigned char line_end = lines_end_in_cr(text) ? '\r' : '\n';
    const auto end = std::find(text.begin(), text.end(), line_end);
    auto line
        = std::string_view(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(end - text.begin()));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    if (line != unicode_form_mark) {
        return 0;
    }
    return static_cast<std::size_t>(end - text.begin()) + (end == text.end() ? 0 : 1);
}

class PcTextReader {
public:
    PcTextReader(std::span<const unsigned char> text, bool names, std::size_t first_line)
        : text_(text),
          names_(names),
          cr_ends_line_(lines_end_in_cr(text)),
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
        if (unlisted_ != 0) {
            problems_.push_back({unlisted_from_.line, unlisted_from_.column,
                to_decimal(unlisted_) + " more problems from here on are not listed"});
        }
        return {std::move(atascii_), std::move(problems_)};
    }

private:
    // Characters in a row that are reported as one problem: ones that have no ATASCII character,
    // bytes that are not UTF-8, other spellings read as codes, and control characters that the
    // Unicode form never holds.
    enum class Run { none, no_character, not_utf8, other_spelling, control };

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
        const bool cr_lf = code_point == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n';
        if (code_point == '\n' || cr_lf || (code_point == '\r' && cr_ends_line_)) {
            end_line();
            if (code_point == '\r' && !cr_lf && !cr_reported_) {
                report(
                    column_, "the lines end in CR alone, as old Macs ended them: each CR was read as an end of line");
                cr_reported_ = true;
            }
            add(atascii_end_of_line);
            ++line_;
            column_ = 1;
            return cr_lf ? 2 : 1;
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
        } else if (code_point < 0x80) {
            // The Unicode form spells every control code by name, and its only tab is TAB: any
            // other control character is kept as its byte, in inverse video or not.
            const bool control = code_point < ' ' || code_point == 0x7F;
            if (names_ && control && code_point != '\t') {
                add_to_run(Run::control, code_point, static_cast<unsigned char>(code_point));
                add(code_point);
            } else {
                end_run();
                add_character(code_point == '\t' ? atascii_tab : static_cast<unsigned char>(code_point), code_point);
            }
        } else if (const Reading reading = reading_pages[code_point]; reading.spelling != Spelling::none) {
            if (reading.spelling == Spelling::other) {
                add_to_run(Run::other_spelling, code_point, reading.code);
            } else {
                end_run();
            }
            add_character(reading.code, code_point);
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
            // What has no inverse reads as ASCII's characters or the control codes; a control
            // character is named by its code. The run it is in is reported first, as it starts
            // before.
            end_run();
            const std::string character = read < ' ' || read == 0x7F ? code_point_name(read) : quoted(to_utf8(read));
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

    // Adds a character of the text, or a byte that is not UTF-8, to the run of its kind, with the
    // code that it was read as.
    void add_to_run(Run run, char32_t item, unsigned char code = replacement_character)
    {
        if (run != run_) {
            end_run();
            run_ = run;
            run_column_ = column_;
        }
        if (++run_size_ <= characters_named) {
            run_items_.push_back(item);
            run_codes_.push_back(code);
        }
    }

    void end_run()
    {
        if (run_ == Run::none) {
            return;
        }
        if (problems_.size() < most_problems_listed) {
            report_run();
        } else {
            report(run_column_, {});
        }
        run_ = Run::none;
        run_size_ = 0;
        run_items_.clear();
        run_codes_.clear();
    }

    void report_run()
    {
        const bool one = run_size_ == 1;
        const bool more = run_size_ > characters_named;
        std::string shown;
        std::string named;
        for (const char32_t item : run_items_) {
            shown += run_ == Run::not_utf8 ? std::string() : to_utf8(item);
            named += ' ' + (run_ == Run::not_utf8 ? to_decimal(item) : code_point_name(item));
        }
        if (more) {
            named += " \u2026 (" + to_decimal(run_size_) + (run_ == Run::not_utf8 ? " bytes)" : " characters)");
        }
        const std::string ellipsis = more ? "\u2026" : "";
        switch (run_) {
        case Run::not_utf8:
            report(run_column_,
                (one ? "byte" : "bytes") + named
                    + (one ? " is not UTF-8: kept as it stands, as an ATASCII byte"
                           : " are not UTF-8: kept as they stand, as ATASCII bytes"));
            break;
        case Run::no_character:
            report(run_column_,
                quoted(shown + ellipsis) + " (" + named.substr(1) + ")" + (one ? " has" : " have")
                    + " no ATASCII character: " + (one ? "it" : "each") + " became " + quoted("?"));
            break;
        case Run::other_spelling:
            report(run_column_,
                quoted(shown + ellipsis) + " (" + named.substr(1) + ")" + (one ? " was" : " were") + " read as "
                    + quoted(to_unicode_line(run_codes_) + ellipsis));
            break;
        case Run::control:
            report(run_column_,
                named.substr(1)
                    + (one ? " is a control character, which the Unicode form never holds: it was kept as "
                           : " are control characters, which the Unicode form never holds: they were kept as ")
                    + quoted(to_unicode_line(run_codes_) + ellipsis));
            break;
        case Run::none: break;
        }
    }

    // Lists a problem, or counts it past the most listed.
    void report(std::size_t column, std::string text)
    {
        if (problems_.size() < most_problems_listed) {
            problems_.push_back({line_, column, std::move(text)});
        } else if (unlisted_++ == 0) {
            unlisted_from_ = {line_, column, {}};
        }
    }

    std::span<const unsigned char> text_;
    bool names_; // the Unicode form: names in braces
    bool cr_ends_line_;
    bool cr_reported_ = false;
    std::size_t line_;
    std::size_t column_ = 1;
    std::size_t inverse_column_ = 0; // where the {INV} in force stands; 0 for none
    std::size_t atascii_line_length_ = 0;
    Run run_ = Run::none;
    std::size_t run_column_ = 0;
    std::size_t run_size_ = 0;
    std::vector<char32_t> run_items_; // its first characters, or bytes that are not UTF-8
    std::vector<unsigned char> run_codes_; // the codes that they were read as
    std::vector<unsigned char> atascii_;
    std::vector<TextProblem> problems_;
    std::size_t unlisted_ = 0;
    TextProblem unlisted_from_{};
};

} // namespace

MarkTells mark_tells(std::span<const unsigned char> text) noexcept
{
    if (mark_line_size(without_byte_order_mark(text)) != 0) {
        return MarkTells::unicode;
    }
    // Without braces, the two forms read a text alike.
    const auto is_brace = [](unsigned char byte) { return byte == '{' || byte == '}'; };
    return std::none_of(text.begin(), text.end(), is_brace) ? MarkTells::plain : MarkTells::ask;
}

AtasciiText to_atascii(std::span<const unsigned char> text, TextForm form)
{
    const MarkTells read = form == TextForm::by_mark ? mark_tells(text)
        : form == TextForm::unicode                  ? MarkTells::unicode
                                                     : MarkTells::plain;
    if (read == MarkTells::ask) {
        return {"unknown", {}, {}};
    }
    const bool unicode = read == MarkTells::unicode;
    const std::span<const unsigned char> body = without_byte_order_mark(text);
    const std::size_t mark = unicode ? mark_line_size(body) : 0;
    auto [atascii, problems] = PcTextReader(body, unicode, mark == 0 ? 1 : 2).read(mark);
    return {unicode ? "unicode" : "plain", std::move(atascii), std::move(problems)};
}

} // namespace harlune
