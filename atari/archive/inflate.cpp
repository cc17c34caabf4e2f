#include "archive/inflate.hpp"
#include "bytes.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace harlune {
namespace {

constexpr unsigned longest_code = 15;
constexpr std::size_t code_lengths = longest_code + 1; // 0, for no code, to 15

constexpr std::string_view cut_short = "the data ends before its last block does";
constexpr std::string_view passes_limit = "it decodes to more than the limit";

// A symbol as the decoder acts on it: a literal byte; a base (a match's length or distance, or a
// code length's symbol) with the extra bits that follow its code; the end of the block; or, in a
// table, a link to a subtable, or a code that the block's code does not use.
enum class Kind : std::uint8_t { unused, literal, base, end, link };

// Four bytes, so that the decoder holds one in a register. Entry{} is an unused code.
struct Entry {
    std::uint16_t value; // the literal, the base, or where a link's subtable starts
    // The bits of the code (for a link, those that index its subtable) in the low four, and the
    // bits that follow the code, added to the base, in the high four.
    std::uint8_t sizes;
    Kind kind;

    unsigned length() const { return sizes & 0xFU; }
    unsigned extra() const { return static_cast<unsigned>(sizes >> 4U); }
};

constexpr std::uint8_t sizes_of(unsigned length, unsigned extra)
{
    return static_cast<std::uint8_t>(extra << 4U | length);
}

constexpr std::array<std::uint16_t, 29> length_bases = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> length_extra
    = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> distance_bases = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distance_extra
    = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// What each symbol of the three alphabets means; the length of its code is the block's.
// Literal/length symbols 286 and 287, and distances 30 and 31, have codes but no meaning.
constexpr std::size_t literal_symbols = 288;
constexpr std::size_t distance_symbols = 32;
constexpr std::size_t code_length_symbols = 19;

constexpr std::array<Entry, literal_symbols> literal_meanings_of()
{
    std::array<Entry, literal_symbols> meanings{};
    for (std::size_t symbol = 0; symbol < 256; ++symbol) {
        meanings[symbol] = {static_cast<std::uint16_t>(symbol), 0, Kind::literal};
    }
    meanings[256].kind = Kind::end;
    for (std::size_t i = 0; i < length_bases.size(); ++i) {
        meanings[257 + i] = {length_bases[i], sizes_of(0, length_extra[i]), Kind::base};
    }
    return meanings;
}
constexpr std::array<Entry, literal_symbols> literal_meanings = literal_meanings_of();

constexpr std::array<Entry, distance_symbols> distance_meanings_of()
{
    std::array<Entry, distance_symbols> meanings{};
    for (std::size_t i = 0; i < distance_bases.size(); ++i) {
        meanings[i] = {distance_bases[i], sizes_of(0, distance_extra[i]), Kind::base};
    }
    return meanings;
}
constexpr std::array<Entry, distance_symbols> distance_meanings = distance_meanings_of();

constexpr std::array<Entry, code_length_symbols> code_length_meanings_of()
{
    std::array<Entry, code_length_symbols> meanings{};
    for (std::size_t symbol = 0; symbol < meanings.size(); ++symbol) {
        meanings[symbol] = {static_cast<std::uint16_t>(symbol), 0, Kind::base};
    }
    return meanings;
}
constexpr std::array<Entry, code_length_symbols> code_length_meanings = code_length_meanings_of();

// The order in which a dynamic block gives the lengths of the code lengths' code.
constexpr std::array<std::uint8_t, code_length_symbols> code_length_order
    = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A code is looked up by its first `primary` bits as they come; a longer code goes on in a
// subtable, one per such first bits, indexed by as many more bits as its longest code has. Each
// symbol with a code longer than `primary` needs one subtable at most.
constexpr unsigned literal_primary = 10;
constexpr unsigned distance_primary = 8;
constexpr unsigned code_length_primary = 7; // as long as a code length's code can be

constexpr std::size_t table_size(unsigned primary, std::size_t symbols)
{
    return (std::size_t{1} << primary) + symbols * (std::size_t{1} << (longest_code - primary));
}

constexpr unsigned mask(unsigned bits)
{
    return (1U << bits) - 1;
}

// The `length` low bits of code in the opposite order: a Huffman code comes first bit first, as
// the most significant bit of the code, and the bits of the input are taken lowest first.
constexpr unsigned reversed(unsigned code, unsigned length)
{
    unsigned result = 0;
    for (unsigned i = 0; i < length; ++i) {
        result = result << 1U | (code >> i & 1U);
    }
    return result;
}

// Fills table with the canonical code of these lengths, one per symbol (0 for a symbol without a
// code), as RFC 1951 assigns it: shorter codes first, and codes of one length in the symbols'
// order. A code that leaves some bit patterns unused is taken: they are looked up as unused.
// False where the lengths give more codes than their bits can hold.
bool build(
    std::span<const std::uint8_t> lengths, std::span<const Entry> meanings, unsigned primary, std::span<Entry> table)
{
    std::array<unsigned, code_lengths> count{};
    for (const std::uint8_t length : lengths) {
        ++count[length];
    }
    int left = 1;
    for (unsigned length = 1; length <= longest_code; ++length) {
        left = left * 2 - static_cast<int>(count[length]);
        if (left < 0) {
            return false;
        }
    }
    std::array<unsigned, code_lengths> next{};
    for (unsigned length = 2; length <= longest_code; ++length) {
        next[length] = (next[length - 1] + count[length - 1]) << 1U;
    }
    std::array<std::uint16_t, literal_symbols> codes{};
    std::array<std::uint8_t, std::size_t{1} << literal_primary> widths{}; // the subtables' index bits
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned length = lengths[symbol];
        if (length != 0) {
            codes[symbol] = static_cast<std::uint16_t>(next[length]++);
        }
        if (length > primary) {
            std::uint8_t& width = widths[reversed(unsigned{codes[symbol]} >> (length - primary), primary)];
            width = std::max(width, static_cast<std::uint8_t>(length - primary));
        }
    }
    const std::size_t first = std::size_t{1} << primary;
    std::fill_n(table.begin(), first, Entry{});
    std::size_t end = first;
    for (std::size_t prefix = 0; prefix < first; ++prefix) {
        if (widths[prefix] != 0) {
            table[prefix] = {static_cast<std::uint16_t>(end), sizes_of(widths[prefix], 0), Kind::link};
            std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(end), std::size_t{1} << widths[prefix], Entry{});
            end += std::size_t{1} << widths[prefix];
        }
    }
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) {
            continue;
        }
        Entry leaf = meanings[symbol];
        leaf.sizes = sizes_of(length, leaf.extra());
        std::size_t start = 0;
        std::size_t span = first;
        unsigned rest = length;
        unsigned code = codes[symbol];
        if (length > primary) {
            const Entry link = table[reversed(code >> (length - primary), primary)];
            start = link.value;
            span = std::size_t{1} << link.length();
            rest = length - primary;
            code &= mask(rest);
        }
        for (std::size_t i = reversed(code, rest); i < span; i += std::size_t{1} << rest) {
            table[start + i] = leaf;
        }
    }
    return true;
}

// Left uninitialised when made: build() writes every entry that a lookup can reach.
struct Tables {
    std::array<Entry, table_size(literal_primary, literal_symbols)> literals;
    std::array<Entry, table_size(distance_primary, distance_symbols)> distances;
    std::array<Entry, std::size_t{1} << code_length_primary> code_lengths;
};

// The fixed code, as RFC 1951 gives it.
void build_fixed(Tables& tables)
{
    std::array<std::uint8_t, literal_symbols> literals{};
    std::fill_n(literals.begin(), 144, 8);
    std::fill_n(literals.begin() + 144, 112, 9);
    std::fill_n(literals.begin() + 256, 24, 7);
    std::fill_n(literals.begin() + 280, 8, 8);
    std::array<std::uint8_t, distance_symbols> distances{};
    distances.fill(5);
    build(literals, literal_meanings, literal_primary, tables.literals);
    build(distances, distance_meanings, distance_primary, tables.distances);
}

// The input, taken a bit at a time lowest bit first, through a buffer of 56 bits or more. Past the
// input's end it is given zero bits, which are counted: the stream was cut short where one is used.
struct Bits {
    Bytes input;
    std::size_t at = 0; // the next byte to take into the buffer
    std::uint64_t buffer = 0;
    unsigned count = 0; // the bits in the buffer
    unsigned padding = 0; // how many of them, the last put in, are past the input's end

    void refill()
    {
        if (input.size() - at >= 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, input.subspan(at, 8).data(), 8);
            if constexpr (std::endian::native == std::endian::big) {
                eight = __builtin_bswap64(eight);
            }
            buffer |= eight << count;
            at += (63 - count) >> 3U;
            count |= 56U;
            return;
        }
        while (count < 56) {
            if (at < input.size()) {
                buffer |= std::uint64_t{input[at++]} << count;
            } else {
                padding += 8;
            }
            count += 8;
        }
    }

    unsigned take(unsigned bits)
    {
        const auto value = static_cast<unsigned>(buffer & mask(bits));
        buffer >>= bits;
        count -= bits;
        return value;
    }

    Entry decode(std::span<const Entry> table, unsigned primary)
    {
        const auto low = static_cast<unsigned>(buffer); // more bits than the longest code
        Entry entry = table[low & mask(primary)];
        if (entry.kind == Kind::link) {
            entry = table[entry.value + (low >> primary & mask(entry.length()))];
        }
        take(entry.length());
        return entry;
    }

    bool overran() const { return padding > count; }

    // The bytes taken whole or in part; all of them once it has overrun.
    std::size_t used() const { return overran() ? input.size() : at - (count - padding) / 8; }

    // Drops the bits up to the next byte, and hands the bytes in the buffer back to the input;
    // false where the bits dropped were past the input's end.
    bool to_byte()
    {
        take(count % 8);
        if (overran()) {
            return false;
        }
        at = used();
        buffer = 0;
        count = 0;
        padding = 0;
        return true;
    }
};

// What has been decoded, in a buffer sized ahead and grown up to the limit.
struct Output {
    std::vector<unsigned char> bytes;
    std::size_t size = 0;
    std::size_t limit = 0;

    // Makes room for n more bytes; false where they would pass the limit.
    bool room(std::size_t n)
    {
        if (bytes.size() - size >= n) {
            return true;
        }
        if (limit - size < n) {
            return false;
        }
        const std::size_t doubled = bytes.size() > limit / 2 ? limit : std::max<std::size_t>(bytes.size() * 2, 4096);
        bytes.resize(std::min(limit, std::max(size + n, doubled)));
        return true;
    }
};

// Copies length bytes from distance back to `at`: eight at a time where the bytes that each eight
// copies are already there and the window has room for the last eight, else byte by byte, as a
// run over the bytes that it makes must be.
void copy_match(std::span<unsigned char> window, std::size_t at, std::size_t distance, std::size_t length)
{
    unsigned char* const to = window.data() + at;
    const unsigned char* const from = to - distance;
    if (distance >= 8 && window.size() - at >= length + 8) {
        for (std::size_t i = 0; i < length; i += 8) {
            std::memcpy(to + i, from + i, 8);
        }
    } else if (distance == 1) {
        std::memset(to, *from, length);
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            to[i] = from[i];
        }
    }
}

struct Decoder {
    Bits bits;
    Output out;
    std::unique_ptr<Tables> tables{new Tables}; // not value-initialised: see Tables
    std::string_view error;
    bool past_limit = false;
    bool last = false; // the block read is the last

    bool fail(std::string_view why)
    {
        error = why;
        return false;
    }

    bool stored()
    {
        const Bytes input = bits.input;
        if (!bits.to_byte() || input.size() - bits.at < 4) {
            return fail(cut_short);
        }
        const unsigned length = word(input, bits.at);
        if ((length ^ word(input, bits.at + 2)) != 0xFFFF) {
            return fail("a stored block's length does not match its complement");
        }
        bits.at += 4;
        if (input.size() - bits.at < length) {
            return fail(cut_short);
        }
        if (!out.room(length)) {
            past_limit = true;
            return fail(passes_limit);
        }
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(bits.at), length,
            out.bytes.begin() + static_cast<std::ptrdiff_t>(out.size));
        out.size += length;
        bits.at += length;
        return true;
    }

    // The block's own code: the lengths of a code for the code lengths, then the code lengths of
    // the literals and lengths, and of the distances, in that code.
    bool dynamic_code()
    {
        bits.refill();
        const unsigned literal_count = bits.take(5) + 257;
        const unsigned distance_count = bits.take(5) + 1;
        const unsigned code_length_count = bits.take(4) + 4;
        if (literal_count > 286 || distance_count > 30) {
            return fail("a block gives more length or distance codes than there are");
        }
        std::array<std::uint8_t, code_length_symbols> code_length_lengths{};
        for (unsigned i = 0; i < code_length_count; ++i) {
            bits.refill();
            code_length_lengths[code_length_order[i]] = static_cast<std::uint8_t>(bits.take(3));
        }
        if (!build(code_length_lengths, code_length_meanings, code_length_primary, tables->code_lengths)) {
            return fail("a block's code for its code lengths is over-subscribed");
        }
        std::array<std::uint8_t, 286 + 30> lengths{};
        const std::size_t total = literal_count + distance_count;
        for (std::size_t i = 0; i < total && !bits.overran();) {
            bits.refill();
            const Entry entry = bits.decode(tables->code_lengths, code_length_primary);
            unsigned repeat = 1;
            std::uint8_t length = 0;
            if (entry.kind == Kind::unused) {
                return fail("a code length's code is not in the block's code");
            }
            if (entry.value < 16) {
                length = static_cast<std::uint8_t>(entry.value);
            } else if (entry.value == 16) {
                if (i == 0) {
                    return fail("a block repeats a code length before it gives one");
                }
                length = lengths[i - 1];
                repeat = 3 + bits.take(2);
            } else {
                repeat = entry.value == 17 ? 3 + bits.take(3) : 11 + bits.take(7);
            }
            if (total - i < repeat) {
                return fail("a block repeats a code length past the last one");
            }
            std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(i), repeat, length);
            i += repeat;
        }
        if (bits.overran()) {
            return fail(cut_short);
        }
        const auto all = std::span(lengths).first(total);
        if (all[256] == 0) {
            return fail("a block's code has no end of block");
        }
        if (!build(all.first(literal_count), literal_meanings, literal_primary, tables->literals)
            || !build(all.subspan(literal_count), distance_meanings, distance_primary, tables->distances)) {
            return fail("a block's code is over-subscribed");
        }
        return true;
    }

    // The symbols of one block, in the tables' code, up to its end. The loop works on copies of
    // the bits and of the output's place: a byte written through a pointer to char could be any of
    // the decoder's members, which the compiler would then keep in memory rather than in registers.
    bool symbols()
    {
        Bits in = bits;
        std::size_t size = out.size;
        std::span<unsigned char> window = out.bytes;
        const std::span<const Entry> literals = tables->literals;
        const std::span<const Entry> distances = tables->distances;
        const auto finish = [&](std::string_view why) {
            bits = in;
            out.size = size;
            error = why;
            return why.empty();
        };
        const auto room = [&](std::size_t n) {
            if (window.size() - size >= n) {
                return true;
            }
            out.size = size;
            past_limit = !out.room(n);
            window = out.bytes;
            return !past_limit;
        };
        for (;;) {
            in.refill();
            if (in.overran()) {
                return finish(cut_short);
            }
            const Entry symbol = in.decode(literals, literal_primary);
            if (symbol.kind == Kind::literal) {
                if (!room(1)) {
                    return finish(passes_limit);
                }
                window[size++] = static_cast<unsigned char>(symbol.value);
                continue;
            }
            if (symbol.kind == Kind::end) {
                return finish(in.overran() ? cut_short : "");
            }
            if (symbol.kind == Kind::unused) {
                return finish("a code is not in the block's code");
            }
            const std::size_t length = symbol.value + in.take(symbol.extra());
            const Entry distance_code = in.decode(distances, distance_primary);
            if (distance_code.kind != Kind::base) {
                return finish("invalid distance code");
            }
            const std::size_t distance = distance_code.value + in.take(distance_code.extra());
            if (distance > size) {
                return finish("invalid distance: it reaches back before the start");
            }
            if (!room(length)) {
                return finish(passes_limit);
            }
            copy_match(window, size, distance, length);
            size += length;
        }
    }

    bool block()
    {
        bits.refill();
        last = bits.take(1) == 1;
        switch (bits.take(2)) {
        case 0: return stored();
        case 1: build_fixed(*tables); return symbols();
        case 2: return dynamic_code() && symbols();
        default: return fail("a block of the reserved type 3");
        }
    }
};

// What the input can decode to at most: a match of 258 bytes in two bits, a one-bit code for
// length 258 and another for its distance.
constexpr std::size_t most_per_byte = std::size_t{258} * 4;

} // namespace

Inflated inflate(Bytes deflated, std::size_t limit, std::size_t expected)
{
    Decoder decoder;
    decoder.bits.input = deflated;
    decoder.out.limit = limit;
    const std::size_t most = deflated.size() > limit / most_per_byte ? limit : deflated.size() * most_per_byte;
    decoder.out.bytes.resize(std::min({expected, limit, most}));
    while (!decoder.last && decoder.block()) {}
    Inflated inflated;
    decoder.out.bytes.resize(decoder.out.size);
    inflated.bytes = std::move(decoder.out.bytes);
    inflated.error = decoder.error;
    inflated.past_limit = decoder.past_limit;
    inflated.used = decoder.bits.used();
    return inflated;
}

} // namespace harlune
