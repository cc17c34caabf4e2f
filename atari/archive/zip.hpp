// Zip archives, read as the .ZIP format's description lays them out: the members that the central
// directory lists, each at the place and the sizes that the directory gives, unpacked (stored or
// deflated) and checked against its CRC-32. A member that only a local header names is none; a
// local header that disagrees with the directory is damage. Zip64's sizes, offsets and counts are
// read where the records give them. Whatever the bytes, it reads only inside them, always ends,
// and unpacks no more than its budget.
//
// The budget bounds what one zip and the zips inside it unpack together: the caller passes what
// is left down to each zip that it finds inside, one level deeper each time:
//
//     const ZipArchive outer = read_zip(bytes);
//     ZipBudget left = outer.left;
//     for (const ZipMember& member : outer.members) {
//         if (looks_like_zip(member.path, member.bytes)) {
//             const ZipArchive inner = read_zip(member.bytes, left, 1);
//             left = inner.left;
//             ...
//
// A zip past a bound is refused whole, with the reason, rather than unpacked in part.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune {

inline constexpr std::size_t zip_most_bytes = std::size_t{256} << 20U; // unpacked, by one zip with those inside it
inline constexpr std::size_t zip_most_entries = 10000; // listed, folders too, by one zip with those inside it
inline constexpr std::size_t zip_most_depth = 3; // zips inside zips: the outer one and two more

// What is left to unpack, of one zip and the zips inside it.
struct ZipBudget {
    std::size_t bytes = zip_most_bytes;
    std::size_t entries = zip_most_entries;
};

struct ZipMember {
    // As stored, byte for byte: UTF-8 where utf8 is set, else CP437 ("GAMES/DOS25.ATR", "GAMES/");
    // zip_name_in_utf8 gives it for display.
    std::string path;
    bool utf8 = false; // bit 11 of its flags
    bool is_folder = false; // its path ends in '/'
    std::string modified; // "1993-05-17 14:02", its DOS date and time; "" where they make no date
    std::uint64_t size = 0; // unpacked, as the central directory gives it
    std::uint32_t crc32 = 0; // as the central directory gives it
    // What it unpacked to, or as far as it went before its damage; empty for a folder, and for a
    // member that is encrypted, compressed in another way, or whose data is not in the zip.
    std::vector<unsigned char> bytes;
    // What is wrong with it, in plain words, each thing once, joined by "; ": a CRC-32 that does not
    // match, encryption, a method that is not read, a local header that disagrees with the central
    // directory or lies outside the zip or inside another member. Empty when it is whole.
    std::string damage;
};

struct ZipArchive {
    // Why nothing of it is given, in one line: it is no zip ("it has no end of central directory
    // record"), or it is refused past a bound ("it unpacks to more than 256 MiB, ..."). Empty when
    // it was read.
    std::string error;
    std::vector<ZipMember> members; // in the central directory's order, folders too
    // What is wrong with the archive as a whole, though its members were read: a central directory
    // that lists fewer entries than its end record says. Empty when nothing is.
    std::string damage;
    // What is left for the zips inside it. After a refusal past a bound, that bound is spent.
    ZipBudget left;
};

// Reads a zip that is inside `depth` others, within the budget.
ZipArchive read_zip(std::span<const unsigned char> zip, ZipBudget budget = {}, std::size_t depth = 0);

// Whether a file is opened as a zip: it starts with a local header, or its name ends in ".zip"
// in any case.
bool looks_like_zip(std::string_view name, std::span<const unsigned char> first);

// A stored name in UTF-8, for display: as it is where utf8 (bit 11) is set, with U+FFFD for each
// byte that is not UTF-8; else read as CP437, whose upper half is letters, lines and signs.
std::string zip_name_in_utf8(std::string_view stored, bool utf8);

// Whether a path is metadata that macOS adds to the zips that it makes: under "__MACOSX/", or a
// "._NAME" file that holds the extended attributes of NAME (AppleDouble).
bool is_mac_metadata(std::string_view path);

} // namespace harlune
