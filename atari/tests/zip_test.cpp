#include "archive/crc32.hpp"
#include "archive/inflate.hpp"
#include "archive/zip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace {

using harlune::ZipArchive;
using harlune::ZipBudget;
using harlune::ZipMember;
using Bytes = std::vector<unsigned char>;

Bytes bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::string text_of(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

void put(Bytes& to, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        to.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

void patch(Bytes& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// 2024-05-17 14:02:08, as MS-DOS keeps a date and a time.
constexpr unsigned dos_date = (2024 - 1980) << 9U | 5U << 5U | 17U;
constexpr unsigned dos_time = 14U << 11U | 2U << 5U | 4U;

// A member as the .ZIP description lays it out: a local header, the data, a data descriptor
// where flag bit 3 says the sizes follow the data, and an entry in the central directory.
struct Laid {
    std::string name;
    Bytes packed; // the data, as the zip holds it
    std::uint32_t size = 0; // unpacked
    std::uint32_t crc = 0;
    unsigned method = 0;
    unsigned flags = 0;
    bool listed = true; // whether the central directory lists it
};

Laid stored(std::string name, std::string_view text)
{
    const Bytes data = bytes_of(text);
    return {std::move(name), data, static_cast<std::uint32_t>(data.size()), harlune::crc32(data)};
}

struct Layout {
    Bytes bytes;
    std::vector<std::size_t> local_at; // where each member's local header starts
    std::vector<std::size_t> central_at; // where each listed member's directory entry starts
    std::size_t end_at = 0; // where the end record starts
};

constexpr std::uint32_t at_most = 0xFFFFFFFF;

// The zip of these members. In zip64, each header gives its sizes and offset in the zip64 extra
// field, and zip64 end records come before the end record, as Info-ZIP writes a large zip.
Layout lay_out(const std::vector<Laid>& members, bool zip64 = false)
{
    Layout layout;
    Bytes& zip = layout.bytes;
    Bytes directory;
    std::size_t listed = 0;
    for (const Laid& member : members) {
        const std::size_t offset = zip.size();
        layout.local_at.push_back(offset);
        const bool after = (member.flags & 8U) != 0;
        Bytes local_extra;
        Bytes central_extra;
        if (zip64) {
            put(local_extra, 1, 2);
            put(local_extra, 16, 2);
            put(local_extra, after ? 0 : member.size, 8);
            put(local_extra, after ? 0 : member.packed.size(), 8);
            put(central_extra, 1, 2);
            put(central_extra, 24, 2);
            put(central_extra, member.size, 8);
            put(central_extra, member.packed.size(), 8);
            put(central_extra, offset, 8);
        }
        const auto wide = [&](std::uint64_t value) { return zip64 ? at_most : value; };
        put(zip, 0x04034B50, 4);
        put(zip, zip64 ? 45 : 20, 2);
        put(zip, member.flags, 2);
        put(zip, member.method, 2);
        put(zip, dos_time, 2);
        put(zip, dos_date, 2);
        put(zip, after ? 0 : member.crc, 4);
        put(zip, after && !zip64 ? 0 : wide(member.packed.size()), 4);
        put(zip, after && !zip64 ? 0 : wide(member.size), 4);
        put(zip, member.name.size(), 2);
        put(zip, local_extra.size(), 2);
        append(zip, bytes_of(member.name));
        append(zip, local_extra);
        append(zip, member.packed);
        if (after) {
            put(zip, 0x08074B50, 4);
            put(zip, member.crc, 4);
            put(zip, member.packed.size(), zip64 ? 8 : 4);
            put(zip, member.size, zip64 ? 8 : 4);
        }
        if (!member.listed) {
            continue;
        }
        ++listed;
        layout.central_at.push_back(directory.size());
        put(directory, 0x02014B50, 4);
        put(directory, 3U << 8U | 20U, 2);
        put(directory, zip64 ? 45 : 20, 2);
        put(directory, member.flags, 2);
        put(directory, member.method, 2);
        put(directory, dos_time, 2);
        put(directory, dos_date, 2);
        put(directory, member.crc, 4);
        put(directory, wide(member.packed.size()), 4);
        put(directory, wide(member.size), 4);
        put(directory, member.name.size(), 2);
        put(directory, central_extra.size(), 2);
        put(directory, 0, 2); // comment length
        put(directory, 0, 2); // disk
        put(directory, 0, 2); // internal attributes
        put(directory, 0, 4); // external attributes
        put(directory, wide(offset), 4);
        append(directory, bytes_of(member.name));
        append(directory, central_extra);
    }
    const std::size_t directory_at = zip.size();
    for (std::size_t& at : layout.central_at) {
        at += directory_at;
    }
    append(zip, directory);
    if (zip64) {
        const std::size_t record_at = zip.size();
        put(zip, 0x06064B50, 4);
        put(zip, 44, 8);
        put(zip, 45, 2);
        put(zip, 45, 2);
        put(zip, 0, 8); // this disk, the directory's disk
        put(zip, listed, 8);
        put(zip, listed, 8);
        put(zip, directory.size(), 8);
        put(zip, directory_at, 8);
        put(zip, 0x07064B50, 4);
        put(zip, 0, 4);
        put(zip, record_at, 8);
        put(zip, 1, 4);
    }
    layout.end_at = zip.size();
    put(zip, 0x06054B50, 4);
    put(zip, 0, 4);
    put(zip, zip64 ? 0xFFFF : listed, 2);
    put(zip, zip64 ? 0xFFFF : listed, 2);
    put(zip, directory.size(), 4);
    put(zip, zip64 ? at_most : directory_at, 4);
    put(zip, 0, 2);
    return layout;
}

ZipArchive read(const Bytes& zip, ZipBudget budget = {}, std::size_t depth = 0)
{
    return harlune::read_zip(zip, budget, depth);
}

bool has(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A raw DEFLATE stream, written bit by bit as RFC 1951 packs it: Huffman codes first bit first,
// other fields lowest bit first.
struct BitWriter {
    Bytes bytes;
    unsigned used = 8; // the bits of the last byte that are taken

    void bits(unsigned value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() = static_cast<unsigned char>(bytes.back() | ((value >> i & 1U) << used++));
        }
    }
    void code(unsigned code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;) {
            bits(code >> i & 1U, 1);
        }
    }
};

// One last block in the fixed code: 'A', then runs of 258 bytes (length code 285, 11000101, at
// distance code 0), then the end of the block (0000000).
Bytes fixed_runs(std::size_t runs)
{
    BitWriter out;
    out.bits(0b011, 3);
    out.code(0x30U + 'A', 8);
    for (std::size_t i = 0; i < runs; ++i) {
        out.code(0xC5, 8);
        out.code(0, 5);
    }
    out.code(0, 7);
    return out.bytes;
}

// One last block in a code of its own, "abbbb": literals a and b, the end of the block and
// length 3 (symbol 257), each in two bits (00, 01, 10, 11); distance 1 in the one distance code,
// of one bit, as RFC 1951 has a lone distance code. The code lengths' code: 18 (a run of zeros) in
// one bit (0), 1 and 2 in two (10, 11).
Bytes dynamic_block()
{
    BitWriter out;
    out.bits(0b101, 3); // the last block, type 2
    out.bits(258 - 257, 5); // 258 literal and length codes (0 to 257), less 257
    out.bits(0, 5); // one distance code, less 1
    out.bits(18 - 4, 4); // 18 code lengths' lengths (up to symbol 1, the 18th in their order), less 4
    for (const unsigned length : {0U, 0U, 1U, 0U, 0U, 0U, 0U, 0U, 0U, 0U, 0U, 0U, 0U, 0U, 0U, 2U, 0U, 2U}) {
        out.bits(length, 3); // for 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1
    }
    const auto zeros = [&](unsigned count) {
        out.code(0b0, 1);
        out.bits(count - 11, 7);
    };
    const auto two = [&] { out.code(0b11, 2); };
    zeros(97); // 0 to 96
    two(); // a
    two(); // b
    zeros(138); // 99 to 236
    zeros(19); // 237 to 255
    two(); // the end of the block
    two(); // 257
    out.code(0b10, 2); // the distance code 0: one bit
    out.code(0b00, 2); // a
    out.code(0b01, 2); // b
    out.code(0b11, 2); // length 3
    out.code(0b0, 1); // distance 1
    out.code(0b10, 2); // the end of the block
    return out.bytes;
}

TEST(Crc32, GivesTheCheckValuesOfTheZipPolynomial)
{
    // The CRC catalogue's check value, of "123456789"; a sentence of several 8-byte steps; and
    // going on from the CRC of what came before.
    EXPECT_EQ(harlune::crc32(bytes_of("123456789")), 0xCBF43926U);
    EXPECT_EQ(harlune::crc32(bytes_of("The quick brown fox jumps over the lazy dog")), 0x414FA339U);
    EXPECT_EQ(harlune::crc32(bytes_of("56789"), harlune::crc32(bytes_of("1234"))), 0xCBF43926U);
    EXPECT_EQ(harlune::crc32({}), 0U);
}

// Streams laid out by hand from RFC 1951, bit by bit, with what they decode to or why not.
TEST(Inflate, DecodesStreamsLaidOutByHand)
{
    struct Case {
        std::string name;
        Bytes deflated;
        std::string bytes;
        std::string error; // a part of it
        std::size_t used;
    };
    const std::vector<Case> cases = {
        // Last block, type 0, to the byte; LEN 5 and NLEN, its complement. The byte after is not taken.
        {"stored", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o', 0xAA}, "hello", "", 10},
        // Last block, type 1: 'a' 'b' 'c' as the 8-bit codes 0x91 to 0x93, length 6 as code 260
        // (0000100), distance 3 as code 2 (00010), the end of the block (0000000).
        {"fixed, with a match", {0x4B, 0x4C, 0x4A, 0x86, 0x20, 0x00}, "abcabcabc", "", 6},
        // 'a', then length 258 as code 285 (11000101) at distance 1: a run over the bytes it makes.
        {"fixed, with a run", {0x4B, 0x1C, 0x05, 0x00}, std::string(259, 'a'), "", 4},
        // A stored block that is not the last, then a fixed one whose match (length 3 as code 257,
        // distance 3) reaches back into it.
        {"a block in its own code", dynamic_block(), "abbbb", "", dynamic_block().size()},
        {"a match into the block before", {0x00, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x03, 0x22, 0x00}, "abcabc", "",
            11},
        {"nothing", {}, "", "the data ends before its last block does", 0},
        {"a block of type 3", {0x07}, "", "the reserved type 3", 1},
        {"a stored length that its complement contradicts", {0x01, 0x05, 0x00, 0x05, 0x00, 'h', 'e', 'l', 'l', 'o'}, "",
            "does not match its complement", 5},
        {"a stored block cut short", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e'}, "", "ends before", 7},
        // 'a', then nothing: the zeros past the end would read as the end of the block.
        {"a fixed block cut short", {0x4B, 0x04}, "a", "ends before", 2},
        {"a match before any byte", {0x03, 0x02, 0x00}, "", "invalid distance", 3},
        {"distance code 30", {0x4B, 0x04, 0x3E, 0x00}, "a", "invalid distance code", 4},
        {"length code 286", {0x1B, 0x03}, "", "not in the block's code", 2},
        // Type 2 with HLIT 30: 287 literal and length codes, of 286.
        {"too many length codes", {0xF5, 0x00, 0x00, 0x00}, "", "more length or distance codes", 4},
    };
    for (const Case& c : cases) {
        const harlune::Inflated inflated = harlune::inflate(c.deflated, 1000, 0);
        EXPECT_EQ(text_of(inflated.bytes), c.bytes) << c.name;
        EXPECT_EQ(inflated.error.empty(), c.error.empty()) << c.name << ": " << inflated.error;
        EXPECT_TRUE(has(inflated.error, c.error)) << c.name << ": " << inflated.error;
        EXPECT_FALSE(inflated.past_limit) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(inflated.used, c.used) << c.name;
        }
    }
}

TEST(Inflate, StopsAtTheLimit)
{
    const Bytes matches = {0x4B, 0x4C, 0x4A, 0x86, 0x20, 0x00}; // "abcabcabc"
    const Bytes hello = {0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(text_of(harlune::inflate(matches, 9, 0).bytes), "abcabcabc");
    EXPECT_EQ(text_of(harlune::inflate(hello, 5, 100).bytes), "hello");
    for (const auto& [deflated, limit] : {std::pair{matches, 8}, std::pair{matches, 2}, std::pair{hello, 4}}) {
        const harlune::Inflated inflated = harlune::inflate(deflated, static_cast<std::size_t>(limit), 1000);
        EXPECT_TRUE(inflated.past_limit) << limit;
        EXPECT_LE(inflated.bytes.size(), static_cast<std::size_t>(limit));
        EXPECT_FALSE(inflated.error.empty());
    }
}

// The description's layout, each part by hand: a folder, a stored member and a deflated one, with
// their names, folder flags, dates and bytes.
TEST(Zip, ReadsMembersLaidOutByHand)
{
    const Bytes abc = bytes_of("abcabcabc");
    const std::vector<Laid> members = {stored("GAMES/", ""), stored("GAMES/README.TXT", "Press START\x9B"),
        {"GAMES/ABC.TXT", {0x4B, 0x4C, 0x4A, 0x86, 0x20, 0x00}, 9, harlune::crc32(abc), 8}};
    for (const bool zip64 : {false, true}) {
        const ZipArchive archive = read(lay_out(members, zip64).bytes);
        ASSERT_EQ(archive.error, "") << zip64;
        EXPECT_EQ(archive.damage, "");
        ASSERT_EQ(archive.members.size(), 3U);
        const std::vector<std::string> texts = {"", "Press START\x9B", "abcabcabc"};
        for (std::size_t i = 0; i < members.size(); ++i) {
            const ZipMember& member = archive.members[i];
            EXPECT_EQ(member.path, members[i].name);
            EXPECT_EQ(member.is_folder, i == 0);
            EXPECT_FALSE(member.utf8);
            EXPECT_EQ(member.modified, "2024-05-17 14:02");
            EXPECT_EQ(text_of(member.bytes), texts[i]) << member.path;
            EXPECT_EQ(member.size, texts[i].size());
            EXPECT_EQ(member.crc32, harlune::crc32(member.bytes));
            EXPECT_EQ(member.damage, "") << member.path;
        }
        EXPECT_EQ(archive.left.bytes, harlune::zip_most_bytes - 12 - 9);
        EXPECT_EQ(archive.left.entries, harlune::zip_most_entries - 3);
    }
}

// A streaming writer puts the sizes after the data; what looks like the signatures of a data
// descriptor and of a directory entry inside the data does not end it.
TEST(Zip, TakesTheSizesOfTheCentralDirectoryNotOfSignaturesInTheData)
{
    const std::string data = std::string("ATR\x00PK\x07\x08", 8) + "then PK\x01\x02 and PK\x03\x04 inside";
    Laid streamed = stored("DISK.ATR", data);
    streamed.flags = 8;
    for (const bool zip64 : {false, true}) {
        const ZipArchive archive = read(lay_out({streamed, stored("NEXT.TXT", "next")}, zip64).bytes);
        ASSERT_EQ(archive.members.size(), 2U) << archive.error;
        EXPECT_EQ(text_of(archive.members[0].bytes), data);
        EXPECT_EQ(archive.members[0].damage, "");
        EXPECT_EQ(text_of(archive.members[1].bytes), "next");
        EXPECT_EQ(archive.members[1].damage, "");
    }
}

TEST(Zip, GivesOnlyTheMembersThatTheCentralDirectoryLists)
{
    Laid hidden = stored("HIDDEN.TXT", "not listed");
    hidden.listed = false;
    const ZipArchive archive = read(lay_out({stored("A.TXT", "a"), hidden, stored("B.TXT", "b")}).bytes);
    ASSERT_EQ(archive.members.size(), 2U);
    EXPECT_EQ(archive.members[0].path, "A.TXT");
    EXPECT_EQ(archive.members[1].path, "B.TXT");
    EXPECT_EQ(archive.members[1].damage, "");
}

// Each way a member can be wrong, made in a zip of two: what its damage says, and whether its
// bytes are still given.
TEST(Zip, NamesTheDamageOfAMember)
{
    struct Case {
        std::string name;
        std::function<void(std::vector<Laid>&)> change_members;
        std::function<void(Layout&)> change_bytes;
        std::string damage; // a part of the first member's
        bool bytes_given;
    };
    const auto none = [](std::vector<Laid>&) {};
    const auto as_laid = [](Layout&) {};
    const std::vector<Case> cases = {
        {"a bad CRC", [](auto& m) { m[0].crc ^= 1U; }, as_laid,
            "its bytes are not the ones that were zipped, as their check sum (CRC-32) is", true},
        {"encrypted", [](auto& m) { m[0].flags |= 1U; }, as_laid, "it is encrypted, so it is not unpacked", false},
        {"bzip2", [](auto& m) { m[0].method = 12; }, as_laid, "compressed by method 12 (bzip2)", false},
        {"damaged deflate", [](auto& m) { m[0].method = 8, m[0].packed = {0x07}; }, as_laid,
            "its deflated data is damaged (a block of the reserved type 3)", false},
        {"a size that is not what it unpacks to", [](auto& m) { ++m[0].size; }, as_laid,
            "it unpacks to 11 bytes, where the zip gives 12", true},
        {"a local header of another name", none, [](Layout& l) { l.bytes[l.local_at[0] + 30] = 'X'; },
            "its local header names it \"XEADME.TXT\"", true},
        {"a local header that says it is encrypted", none, [](Layout& l) { l.bytes[l.local_at[0] + 6] |= 1U; },
            "its local header and the central directory disagree on whether it is encrypted; it is encrypted", false},
        {"a local header of another method", none, [](Layout& l) { patch(l.bytes, l.local_at[0] + 8, 8, 2); },
            "its local header gives method 8 (deflated), where the central directory gives method 0 (stored)", true},
        {"a short local size", none, [](Layout& l) { patch(l.bytes, l.local_at[0] + 18, 5, 4); },
            "its local header gives it 5 bytes packed, where the central directory gives 11", true},
        {"an offset outside the zip", none, [](Layout& l) { patch(l.bytes, l.central_at[0] + 42, 0x7FFFFFFF, 4); },
            "lies outside the zip", false},
        {"an offset into the data of another", none,
            [](Layout& l) { patch(l.bytes, l.central_at[0] + 42, static_cast<std::uint32_t>(l.local_at[1] + 2), 4); },
            "there is no local header where the central directory puts it", false},
        {"an offset at another member", none,
            [](Layout& l) { patch(l.bytes, l.central_at[0] + 42, static_cast<std::uint32_t>(l.local_at[1]), 4); },
            "it overlaps \"OTHER.TXT\" in the zip", true},
    };
    for (const Case& c : cases) {
        std::vector<Laid> members = {stored("README.TXT", "Press START"), stored("OTHER.TXT", "other")};
        c.change_members(members);
        Layout layout = lay_out(members);
        c.change_bytes(layout);
        const ZipArchive archive = read(layout.bytes);
        ASSERT_EQ(archive.members.size(), 2U) << c.name << ": " << archive.error;
        const ZipMember& member = archive.members[0];
        EXPECT_TRUE(has(member.damage, c.damage)) << c.name << ": " << member.damage;
        EXPECT_EQ(member.damage.empty(), c.damage.empty()) << c.name << ": " << member.damage;
        EXPECT_EQ(!member.bytes.empty(), c.bytes_given) << c.name;
    }
}

// The second member's packed size, made longer in the directory, runs its data into the
// directory, or past the end of the zip.
TEST(Zip, NamesDataThatRunsPastWhereItCanBe)
{
    for (const auto& [packed, damage] : {std::pair{6U, "its data runs into the central directory"},
             std::pair{1000U, "its data runs past the end of the zip"}}) {
        Layout layout = lay_out({stored("A.TXT", "a"), stored("B.TXT", "other")});
        patch(layout.bytes, layout.central_at[1] + 20, packed, 4);
        const ZipArchive archive = read(layout.bytes);
        ASSERT_EQ(archive.members.size(), 2U);
        EXPECT_EQ(archive.members[0].damage, "");
        EXPECT_TRUE(has(archive.members[1].damage, damage)) << archive.members[1].damage;
    }
}

// The end record is the last 22 bytes but for a comment of up to 65,535, which may hold what
// looks like another.
TEST(Zip, FindsTheEndRecordBehindItsComment)
{
    const Bytes fake_end = {'P', 'K', 5, 6, 0, 0, 0, 0, 9, 0, 9, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    struct Case {
        std::string name;
        std::size_t comment; // the length that the end record gives
        Bytes after; // the bytes after the end record
        bool found;
    };
    const std::vector<Case> cases = {
        {"a comment holding an end record", fake_end.size(), fake_end, true},
        {"the longest comment", 65535, Bytes(65535, 'c'), true},
        {"bytes after the record and its comment", 0, Bytes(100, 0), true},
        {"more bytes after it than a comment can have", 0, Bytes(65536, 0), false},
    };
    for (const Case& c : cases) {
        Layout layout = lay_out({stored("A.TXT", "a")});
        patch(layout.bytes, layout.end_at + 20, static_cast<std::uint32_t>(c.comment), 2);
        append(layout.bytes, c.after);
        const ZipArchive archive = read(layout.bytes);
        EXPECT_EQ(archive.members.size(), c.found ? 1U : 0U) << c.name;
        EXPECT_EQ(archive.error.empty(), c.found) << c.name << ": " << archive.error;
    }
}

TEST(Zip, RefusesWhatIsNoZip)
{
    Layout split = lay_out({stored("A.TXT", "a")});
    patch(split.bytes, split.end_at + 4, 1, 2); // the number of this disk
    Layout outside = lay_out({stored("A.TXT", "a")});
    patch(outside.bytes, outside.end_at + 16, 1000, 4); // where the directory starts
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {{}, "it has no end of central directory record"},
        {bytes_of("PK\x03\x04 and nothing else"), "it has no end of central directory record"},
        {Bytes(1000, 0), "it has no end of central directory record"},
        {split.bytes, "split over several files"},
        {outside.bytes, "its central directory, as its end record gives it, lies outside it"},
    };
    for (const auto& [bytes, error] : cases) {
        const ZipArchive archive = read(bytes);
        EXPECT_TRUE(has(archive.error, error)) << error << ": " << archive.error;
        EXPECT_TRUE(archive.members.empty());
    }
}

TEST(Zip, SaysWhereTheDirectoryListsFewerEntriesThanItsEndRecordSays)
{
    Layout layout = lay_out({stored("A.TXT", "a"), stored("B.TXT", "b")});
    patch(layout.bytes, layout.end_at + 8, 3, 2);
    patch(layout.bytes, layout.end_at + 10, 3, 2);
    const ZipArchive archive = read(layout.bytes);
    EXPECT_EQ(archive.damage, "its central directory lists 2 entries, where its end record says 3");
    ASSERT_EQ(archive.members.size(), 2U);
    EXPECT_EQ(text_of(archive.members[1].bytes), "b");
}

TEST(Zip, ReadsAtMostTenThousandEntries)
{
    for (const std::size_t count : {harlune::zip_most_entries, harlune::zip_most_entries + 1}) {
        const ZipArchive archive = read(lay_out(std::vector<Laid>(count, stored("E", ""))).bytes);
        if (count > harlune::zip_most_entries) {
            EXPECT_EQ(archive.error,
                "it holds more than 10,000 entries, the most that are read from one zip with the zips inside it");
            EXPECT_TRUE(archive.members.empty());
        } else {
            EXPECT_EQ(archive.error, "");
            EXPECT_EQ(archive.members.size(), count);
        }
        EXPECT_EQ(archive.left.entries, 0U);
    }
}

// A deflated member of runs of 258 bytes, each in 13 bits of the fixed code, that unpacks to past
// the bound: refused whole, with nothing given, whether its size says so or not.
TEST(Zip, RefusesABomb)
{
    const Bytes deflated = fixed_runs(harlune::zip_most_bytes / 258 + 1);
    const std::string refusal
        = "it unpacks to more than 256 MiB, the most that is unpacked from one zip with the zips inside it";
    for (const std::uint32_t size : {1000U, 0x7FFFFFFFU}) {
        const ZipArchive archive = read(lay_out({stored("A.TXT", "a"), {"BOMB.ATR", deflated, size, 0, 8}}).bytes);
        EXPECT_EQ(archive.error, refusal);
        EXPECT_TRUE(archive.members.empty());
        EXPECT_EQ(archive.left.bytes, 0U);
    }
}

// An outer zip that holds a zip of one 1000-byte member, read with what is left of the budget.
TEST(Zip, PassesItsBudgetDownToTheZipsInside)
{
    const Layout inner = lay_out({stored("DISK.ATR", std::string(1000, 'x'))});
    const std::string inner_text = text_of(inner.bytes);
    const Bytes outer = lay_out({stored("INNER.ZIP", inner_text)}).bytes;
    for (const std::size_t more : {std::size_t{0}, std::size_t{1000}, std::size_t{999}}) {
        const ZipArchive archive = read(outer, {inner_text.size() + more, 2});
        ASSERT_EQ(archive.members.size(), 1U);
        EXPECT_TRUE(harlune::looks_like_zip(archive.members[0].path, archive.members[0].bytes));
        EXPECT_EQ(archive.left.bytes, more);
        EXPECT_EQ(archive.left.entries, 1U);
        const ZipArchive nested = read(archive.members[0].bytes, archive.left, 1);
        if (more >= 1000) {
            ASSERT_EQ(nested.members.size(), 1U) << nested.error;
            EXPECT_EQ(nested.left.bytes, more - 1000);
            EXPECT_EQ(nested.left.entries, 0U);
        } else {
            EXPECT_TRUE(has(nested.error, "it unpacks to more than 256 MiB")) << nested.error;
            EXPECT_EQ(nested.left.bytes, 0U);
        }
    }
    EXPECT_EQ(read(inner.bytes, {}, 2).members.size(), 1U);
    EXPECT_EQ(read(inner.bytes, {}, 3).error, "it is inside 3 other zips, and zips are opened only 3 deep");
}

TEST(Zip, GivesNamesInUtf8)
{
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"GAMES/DOS25.ATR", false, "GAMES/DOS25.ATR"},
        // CP437: u umlaut, sharp s, a light shade, a no-break space
        {"\x81\xE1\xB0\xFF", false, "\u00FC\u00DF\u2591\u00A0"},
        {"caf\xC3\xA9", true, "caf\u00E9"},
        {"caf\xC3\xA9", false, "caf\u251C\u2310"},
        {"bad \xFF end", true, "bad \uFFFD end"},
    };
    for (const auto& [stored_name, utf8, expected] : cases) {
        EXPECT_EQ(harlune::zip_name_in_utf8(stored_name, utf8), expected) << stored_name;
    }
}

// Every member that lay_out writes is made on Unix: there Info-ZIP's zip stores UTF-8 names without
// bit 11, and a name that is not UTF-8 is CP437 still.
TEST(Zip, TakesAUnixZipsNameInUtf8)
{
    const ZipArchive archive = read(lay_out({stored("caf\xC3\xA9.txt", "x"),
                                                stored("\x81"
                                                       "ber.txt",
                                                    "y")})
                                        .bytes);
    ASSERT_EQ(archive.members.size(), 2U);
    EXPECT_EQ(harlune::zip_name_in_utf8(archive.members[0].path, archive.members[0].utf8), "caf\u00E9.txt");
    EXPECT_EQ(harlune::zip_name_in_utf8(archive.members[1].path, archive.members[1].utf8), "\u00FCber.txt");
}

TEST(Zip, TellsMacMetadataAndZipsByName)
{
    for (const auto& [path, metadata] :
        {std::pair{"__MACOSX/", true}, {"__MACOSX/GAMES/._DOS25.ATR", true}, {"GAMES/._DOS25.ATR", true}, {"._X", true},
            {"GAMES/DOS25.ATR", false}, {"GAMES/A._B", false}, {"MACOSX/A", false}, {"", false}}) {
        EXPECT_EQ(harlune::is_mac_metadata(path), metadata) << path;
    }
    const Bytes local = {'P', 'K', 3, 4};
    EXPECT_TRUE(harlune::looks_like_zip("DISKS", local));
    EXPECT_TRUE(harlune::looks_like_zip("GAMES/DISKS.Zip", {}));
    EXPECT_FALSE(harlune::looks_like_zip("DISKS.ATR", bytes_of("PK\x05\x06")));
    EXPECT_FALSE(harlune::looks_like_zip("ZIP", {}));
}

// Programs and files for the tests against Info-ZIP.

// What a shell command writes to standard output, or nothing where it fails. The commands are
// the tests' own, and a pipe after zip is one of the ways that it writes.
std::optional<std::string> output_of(const std::string& command)
{
    FILE* const pipe = popen(command.c_str(), "r"); // NOLINT(cert-env33-c)
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string output;
    std::array<char, 4096> buffer{};
    for (std::size_t got = 0; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        output.append(buffer.data(), got);
    }
    return pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

bool installed(const std::string& program)
{
    return output_of("command -v " + program).has_value();
}

Bytes file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes that compress as text and programs do, with matches at every distance up to 32 KiB:
// words from a vocabulary, runs of bytes, and pieces copied from up to 32 KiB back.
Bytes varied(std::size_t size)
{
    std::uint32_t state = 12345;
    const auto next = [&](std::uint32_t below) {
        state = state * 1103515245U + 12345U;
        return (state >> 8U) % below;
    };
    std::vector<std::string> words;
    for (int i = 0; i < 500; ++i) {
        std::string word(1 + next(9), 'a');
        for (char& c : word) {
            c = static_cast<char>('a' + next(26));
        }
        words.push_back(word + (next(10) == 0 ? "\x9B" : " "));
    }
    Bytes bytes;
    while (bytes.size() < size) {
        const std::uint32_t kind = next(10);
        if (kind < 6) {
            append(bytes, bytes_of(words[next(static_cast<std::uint32_t>(words.size()))]));
        } else if (kind < 8 && bytes.size() > 40000) {
            const std::size_t from = bytes.size() - 1 - next(32768);
            for (std::size_t i = 0, length = 3 + next(300); i < length; ++i) {
                bytes.push_back(bytes[from + i]);
            }
        } else if (kind == 8) {
            bytes.insert(bytes.end(), 1 + next(400), static_cast<unsigned char>(next(256)));
        } else {
            bytes.push_back(static_cast<unsigned char>(next(256)));
        }
    }
    bytes.resize(size);
    return bytes;
}

// A folder of files for zip to pack, in a new folder of its own, removed with the object: a disk
// image whose bytes hold the signatures that end a member in a streaming reader, an empty file,
// text, and a few MiB of varied bytes.
class Packed {
public:
    Packed()
    {
        std::string name = (std::filesystem::temp_directory_path() / "harlune-zip-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            return;
        }
        root_ = name;
        Bytes disk = varied(92176);
        for (const std::string_view signature : {"PK\x07\x08", "PK\x01\x02", "PK\x03\x04"}) {
            disk.insert(disk.begin() + 1000, signature.begin(), signature.end());
        }
        files_ = {{"README.TXT", bytes_of("Press START\x9B")}, {"GAMES/DOS25.ATR", disk}, {"GAMES/EMPTY.TXT", {}},
            {"VARIED.BIN", varied(std::size_t{4} << 20U)}};
        std::filesystem::create_directory(root_ / "GAMES");
        for (const auto& [path, bytes] : files_) {
            std::ofstream(root_ / path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    Packed(const Packed&) = delete;
    Packed& operator=(const Packed&) = delete;
    ~Packed()
    {
        if (!root_.empty()) {
            std::filesystem::remove_all(root_);
        }
    }

    // The zip that the command (with OUT for its name) writes, run in the folder.
    Bytes zip(const std::string& command) const
    {
        std::string line = command;
        line.replace(line.find("OUT"), 3, "../" + root_.filename().string() + ".zip");
        std::filesystem::remove(root_.string() + ".zip");
        if (!output_of("cd '" + root_.string() + "' && " + line)) {
            return {};
        }
        Bytes bytes = file_bytes(root_.string() + ".zip");
        std::filesystem::remove(root_.string() + ".zip");
        return bytes;
    }
    // What another program says of that zip.
    std::string listing(const std::string& command, const Bytes& zip) const
    {
        const std::string path = root_.string() + ".zip";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
        std::string listing = output_of(command + " '" + path + "'").value_or("");
        std::filesystem::remove(path);
        return listing;
    }
    const std::map<std::string, Bytes>& files() const { return files_; }

private:
    std::filesystem::path root_;
    std::map<std::string, Bytes> files_;
};

std::set<std::string> lines_of(const std::string& text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.insert(line);
    }
    return lines;
}

// Each way that Info-ZIP writes a zip: each member as the file that went in, and the same names
// as unzip lists. With -9, the few MiB of varied bytes come in dynamic blocks with long
// distances; to a pipe, zip puts each member's sizes after its data; with -fz, in zip64 fields.
TEST(ZipByInfoZip, ReadsEachFileAsItWent)
{
    if (!installed("zip")) {
        GTEST_SKIP() << "Info-ZIP's zip is not installed (Debian's package zip)";
    }
    const Packed packed;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"deflated", "zip -q -r OUT ."},
        {"stored", "zip -q -r -0 OUT ."},
        {"the strongest compression", "zip -q -r -9 OUT ."},
        {"to a pipe", "zip -q -r - . | cat > OUT"},
        {"zip64", "zip -q -r -fz OUT ."},
    };
    for (const auto& [name, command] : cases) {
        const Bytes zip = packed.zip(command);
        ASSERT_FALSE(zip.empty()) << name << ": " << command;
        if (name == "to a pipe") {
            EXPECT_NE(zip[6] & 8U, 0U) << "zip to a pipe wrote no data descriptor";
        }
        if (name == "zip64") {
            EXPECT_NE(text_of(zip).find("PK\x06\x06"), std::string::npos) << "zip -fz wrote no zip64 end record";
        }
        const ZipArchive archive = read(zip);
        ASSERT_EQ(archive.error, "") << name;
        EXPECT_EQ(archive.damage, "") << name;
        std::set<std::string> paths;
        for (const ZipMember& member : archive.members) {
            paths.insert(member.path);
            EXPECT_EQ(member.damage, "") << name << ": " << member.path;
            if (!member.is_folder) {
                ASSERT_EQ(packed.files().count(member.path), 1U) << member.path;
                EXPECT_TRUE(member.bytes == packed.files().at(member.path)) << name << ": " << member.path;
            }
        }
        EXPECT_EQ(paths.size(), packed.files().size() + 1) << name; // the files and GAMES/
        if (installed("unzip")) {
            EXPECT_EQ(paths, lines_of(packed.listing("unzip -Z1", zip))) << name;
        }
    }
}

TEST(ZipByInfoZip, NamesEncryptedMembersAndGivesNoneOfTheirBytes)
{
    if (!installed("zip")) {
        GTEST_SKIP() << "Info-ZIP's zip is not installed (Debian's package zip)";
    }
    const Packed packed;
    const ZipArchive archive = read(packed.zip("zip -q -r -e -P secret OUT ."));
    ASSERT_EQ(archive.members.size(), packed.files().size() + 1) << archive.error;
    for (const ZipMember& member : archive.members) {
        EXPECT_EQ(member.damage, member.is_folder ? "" : "it is encrypted, so it is not unpacked") << member.path;
        EXPECT_TRUE(member.bytes.empty()) << member.path;
    }
}

// zipinfo's -T gives each date as yyyymmdd.hhmmss, from the same DOS date and time. The files'
// times are set mid-minute and to an even second, which a DOS time keeps as it is: zipinfo reads
// Info-ZIP's own exact time where there is one, where an odd second at :59 would round up to the
// next minute in the DOS time.
TEST(ZipByInfoZip, GivesTheDatesThatZipinfoGives)
{
    if (!installed("zip") || !installed("unzip")) {
        GTEST_SKIP() << "Info-ZIP's zip or unzip is not installed (Debian's packages zip and unzip)";
    }
    const Packed packed;
    const Bytes zip = packed.zip("touch -d '1993-05-17 14:02:30' GAMES/* GAMES * && zip -q -r OUT .");
    std::map<std::string, std::string> dates;
    std::istringstream listing(packed.listing("unzip -ZT", zip));
    for (std::string line; std::getline(listing, line);) {
        // Permissions, version, system, size, kind, method, date and path; no name here has a blank.
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;) {
            fields.push_back(field);
        }
        if (fields.size() == 8 && fields[6].size() == 15) {
            const std::string& date = fields[6];
            dates[fields[7]] = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) + " "
                + date.substr(9, 2) + ":" + date.substr(11, 2);
        }
    }
    const ZipArchive archive = read(zip);
    ASSERT_EQ(dates.size(), archive.members.size());
    for (const ZipMember& member : archive.members) {
        EXPECT_EQ(member.modified, dates[member.path]) << member.path;
    }
}

} // namespace
