#include "archive/zip.hpp"
#include "archive/crc32.hpp"
#include "archive/inflate.hpp"
#include "bytes.hpp"
#include "digits.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <span>
#include <tuple>

namespace harlune {
namespace {

constexpr std::uint32_t local_signature = 0x04034B50;
constexpr std::uint32_t central_signature = 0x02014B50;
constexpr std::uint32_t end_signature = 0x06054B50;
constexpr std::uint32_t zip64_end_signature = 0x06064B50;
constexpr std::uint32_t zip64_locator_signature = 0x07064B50;

constexpr std::size_t local_size = 30;
constexpr std::size_t central_size = 46;
constexpr std::size_t end_size = 22;
constexpr std::size_t zip64_end_size = 56;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t longest_comment = 0xFFFF;

constexpr unsigned encrypted_flag = 1U << 0U;
constexpr unsigned sizes_after_data_flag = 1U << 3U; // the local header's CRC and sizes are in a data descriptor
constexpr unsigned utf8_flag = 1U << 11U;

constexpr unsigned stored_method = 0;
constexpr unsigned deflated_method = 8;

// A field at its most means that the zip64 extra field or end record holds the value.
constexpr std::uint32_t in_zip64 = 0xFFFFFFFF;
constexpr unsigned zip64_extra_id = 0x0001;

std::uint32_t u32(Bytes bytes, std::uint64_t at)
{
    const auto i = static_cast<std::size_t>(at);
    return word(bytes, i) | std::uint32_t{word(bytes, i + 2)} << 16U;
}

std::uint64_t u64(Bytes bytes, std::uint64_t at)
{
    return u32(bytes, at) | std::uint64_t{u32(bytes, at + 4)} << 32U;
}

// Whether size bytes from `at` are inside bytes.
bool fits(Bytes bytes, std::uint64_t at, std::uint64_t size)
{
    return at <= bytes.size() && size <= bytes.size() - at;
}

Bytes part(Bytes bytes, std::uint64_t at, std::uint64_t size)
{
    return bytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
}

std::string text_of(Bytes bytes)
{
    return {bytes.begin(), bytes.end()};
}

// 10000 as "10,000".
std::string grouped(std::size_t value)
{
    const std::string digits = to_decimal(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

void add_damage(std::string& damage, std::string_view what)
{
    if (what.empty()) {
        return;
    }
    if (!damage.empty()) {
        damage += "; ";
    }
    damage += what;
}

std::string too_large()
{
    return "it unpacks to more than " + to_decimal(zip_most_bytes >> 20U)
        + " MiB, the most that is unpacked from one zip with the zips inside it";
}

std::string too_many()
{
    return "it holds more than " + grouped(zip_most_entries)
        + " entries, the most that are read from one zip with the zips inside it";
}

// "2024-05-17 14:02" from MS-DOS's date (years since 1980, month, day) and time (hours, minutes,
// two-second steps); "" where they make no date.
std::string modified_of(unsigned date, unsigned time)
{
    const unsigned day = date & 0x1FU;
    const unsigned month = date >> 5U & 0xFU;
    const unsigned hours = time >> 11U;
    const unsigned minutes = time >> 5U & 0x3FU;
    if (day < 1 || month < 1 || month > 12 || hours > 23 || minutes > 59) {
        return "";
    }
    return to_date_time(1980 + (date >> 9U), month, day, hours, minutes);
}

// "method 12 (bzip2)": the number, and the name of a method that zips are seen with.
std::string method_name(unsigned method)
{
    const auto named
        = [&](std::string_view name) { return "method " + to_decimal(method) + " (" + std::string(name) + ")"; };
    switch (method) {
    case stored_method: return named("stored");
    case 1: return named("shrunk");
    case 2:
    case 3:
    case 4:
    case 5: return named("reduced");
    case 6: return named("imploded");
    case deflated_method: return named("deflated");
    case 9: return named("Deflate64");
    case 12: return named("bzip2");
    case 14: return named("LZMA");
    case 93: return named("Zstandard");
    case 95: return named("xz");
    case 98: return named("PPMd");
    default: return "method " + to_decimal(method);
    }
}

// The end of central directory record, or the zip64 one where there is one: where the central
// directory is, and how many entries it has.
struct End {
    std::string error;
    std::uint64_t entries = 0;
    std::uint64_t directory_at = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t at = 0; // where the records start: the directory ends before
};

// The end record is the zip's last 22 bytes and its comment, which may hold what looks like
// another: the last signature whose comment fits in the bytes after it, and whose directory
// starts where it says; failing that, the last whose comment fits.
std::optional<std::size_t> find_end_record(Bytes zip)
{
    if (zip.size() < end_size) {
        return std::nullopt;
    }
    const std::size_t latest = zip.size() - end_size;
    const std::size_t earliest = latest - std::min(latest, longest_comment);
    std::optional<std::size_t> fitting;
    for (std::size_t at = latest + 1; at-- > earliest;) {
        if (u32(zip, at) != end_signature || word(zip, at + 20) > latest - at) {
            continue;
        }
        const std::uint32_t directory_at = u32(zip, at + 16);
        if (directory_at == in_zip64 || word(zip, at + 10) == 0
            || (fits(zip, directory_at, 4) && u32(zip, directory_at) == central_signature)) {
            return at;
        }
        if (!fitting) {
            fitting = at;
        }
    }
    return fitting;
}

End read_end(Bytes zip)
{
    const std::optional<std::size_t> found = find_end_record(zip);
    if (!found) {
        return {"it has no end of central directory record, so it is no zip, or not the whole of one"};
    }
    const std::size_t at = *found;
    End end{"", word(zip, at + 10), u32(zip, at + 16), u32(zip, at + 12), at};
    unsigned this_disk = word(zip, at + 4);
    unsigned directory_disk = word(zip, at + 6);
    bool all_here = word(zip, at + 8) == end.entries;
    if (at >= zip64_locator_size && u32(zip, at - zip64_locator_size) == zip64_locator_signature) {
        const std::uint64_t record = u64(zip, at - zip64_locator_size + 8);
        if (record > at - zip64_locator_size || !fits(zip, record, zip64_end_size)
            || u32(zip, record) != zip64_end_signature) {
            return {"its zip64 end record is not where its locator says"};
        }
        end = {"", u64(zip, record + 32), u64(zip, record + 48), u64(zip, record + 40), record};
        this_disk = static_cast<unsigned>(u32(zip, record + 16));
        directory_disk = static_cast<unsigned>(u32(zip, record + 20));
        all_here = u64(zip, record + 24) == end.entries;
    }
    if (this_disk != 0 || directory_disk != 0 || !all_here) {
        return {"it is one part of a zip that is split over several files, which is not read"};
    }
    if (end.directory_at > end.at || end.directory_size > end.at - end.directory_at) {
        return {"its central directory, as its end record gives it, lies outside it"};
    }
    return end;
}

// The fields that zip64 widens: a header gives each in 32 bits, or at its most where the zip64
// extra field holds it.
struct Wide {
    std::uint64_t size = 0;
    std::uint64_t packed = 0;
    std::uint64_t offset = 0;
};

// The fields, each one at its most taken from the zip64 extra field, which holds them in this
// order.
Wide widened(Bytes extra, Wide fields)
{
    for (std::size_t at = 0; extra.size() - at >= 4;) {
        const std::size_t length = std::min<std::size_t>(word(extra, at + 2), extra.size() - at - 4);
        if (word(extra, at) == zip64_extra_id) {
            const Bytes values = extra.subspan(at + 4, length);
            std::size_t next = 0;
            for (std::uint64_t* field : {&fields.size, &fields.packed, &fields.offset}) {
                if (*field == in_zip64 && values.size() - next >= 8) {
                    *field = u64(values, next);
                    next += 8;
                }
            }
            break;
        }
        at += 4 + length;
    }
    return fields;
}

// An entry of the central directory.
struct Listed {
    std::string path;
    unsigned flags = 0;
    unsigned method = 0;
    unsigned time = 0;
    unsigned date = 0;
    std::uint32_t crc = 0;
    Wide wide; // its sizes, and the offset of its local header
    std::uint64_t next = 0; // where the next entry of the directory starts
};

// A stored name, in UTF-8 and in quotes, for a message.
std::string quoted(std::string_view path, unsigned flags)
{
    std::string text = "\"";
    text += zip_name_in_utf8(path, (flags & utf8_flag) != 0);
    return text + "\"";
}

// The entry at `at`; nothing where no entry is whole there in the directory.
std::optional<Listed> read_listed(Bytes directory, std::uint64_t at)
{
    if (!fits(directory, at, central_size) || u32(directory, at) != central_signature) {
        return std::nullopt;
    }
    const Bytes header = part(directory, at, central_size);
    const std::uint64_t name_at = at + central_size;
    const std::uint64_t extra_at = name_at + word(header, 28);
    const std::uint64_t next = extra_at + word(header, 30) + word(header, 32);
    if (!fits(directory, name_at, next - name_at)) {
        return std::nullopt;
    }
    const Wide wide
        = widened(part(directory, extra_at, word(header, 30)), {u32(header, 24), u32(header, 20), u32(header, 42)});
    return Listed{text_of(part(directory, name_at, word(header, 28))), word(header, 8), word(header, 10),
        word(header, 12), word(header, 14), u32(header, 16), wide, next};
}

// The entries that the central directory lists, at most `most` of them.
struct Directory {
    std::vector<Listed> entries;
    std::string damage;
};

Directory read_directory(Bytes zip, const End& end, std::size_t most)
{
    const Bytes directory = part(zip, end.directory_at, end.directory_size);
    Directory read;
    read.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(end.entries, most)));
    std::uint64_t at = 0;
    while (read.entries.size() < end.entries && read.entries.size() < most) {
        std::optional<Listed> entry = read_listed(directory, at);
        if (!entry) {
            read.damage = "its central directory lists " + to_decimal(read.entries.size())
                + " entries, where its end record says " + to_decimal(end.entries);
            break;
        }
        at = entry->next;
        read.entries.push_back(std::move(*entry));
    }
    return read;
}

// Where a member's data is, from its local header, and what that header gets wrong.
struct Local {
    bool found = false; // the local header and the data are there, whole
    std::uint64_t data_at = 0;
    std::string damage;
    bool encrypted = false; // as the local header says
};

// Where the sizes that a local header gives differ from the directory's; it gives none where they
// follow the data.
std::string local_sizes_damage(Bytes header, Bytes extra, const Listed& listed)
{
    std::string damage;
    if ((word(header, 6) & sizes_after_data_flag) != 0) {
        return damage;
    }
    const Wide local = widened(extra, {u32(header, 22), u32(header, 18), 0});
    for (const auto& [given, listed_as, what] : {std::tuple{local.packed, listed.wide.packed, " bytes packed"},
             std::tuple{local.size, listed.wide.size, " bytes unpacked"}}) {
        if (given != listed_as) {
            add_damage(damage,
                "its local header gives it " + to_decimal(given) + what + ", where the central directory gives "
                    + to_decimal(listed_as));
        }
    }
    return damage;
}

Local read_local(Bytes zip, const Listed& listed)
{
    const std::uint64_t offset = listed.wide.offset;
    if (!fits(zip, offset, local_size)) {
        return {false, 0, "its local header, where the central directory puts it, lies outside the zip"};
    }
    const Bytes header = part(zip, offset, local_size);
    if (u32(header, 0) != local_signature) {
        return {false, 0, "there is no local header where the central directory puts it"};
    }
    const unsigned name_size = word(header, 26);
    const unsigned extra_size = word(header, 28);
    if (!fits(zip, offset + local_size, name_size + extra_size)) {
        return {false, 0, "its local header runs past the end of the zip"};
    }
    Local local{true, offset + local_size + name_size + extra_size, "", (word(header, 6) & encrypted_flag) != 0};
    if (local.encrypted != ((listed.flags & encrypted_flag) != 0)) {
        add_damage(local.damage, "its local header and the central directory disagree on whether it is encrypted");
    }
    const std::string name = text_of(part(zip, offset + local_size, name_size));
    if (name != listed.path) {
        add_damage(local.damage, "its local header names it " + quoted(name, listed.flags));
    }
    if (word(header, 8) != listed.method) {
        add_damage(local.damage,
            "its local header gives " + method_name(word(header, 8)) + ", where the central directory gives "
                + method_name(listed.method));
    }
    add_damage(
        local.damage, local_sizes_damage(header, part(zip, offset + local_size + name_size, extra_size), listed));
    if (!fits(zip, local.data_at, listed.wide.packed)) {
        local.found = false;
        add_damage(local.damage, "its data runs past the end of the zip");
    }
    return local;
}

// Per member, where its local header and data run into another's, or into the central directory.
std::vector<std::string> overlaps(
    std::span<const Listed> listed, std::span<const Local> locals, std::uint64_t directory_at)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (locals[i].found) {
            order.push_back(i);
        }
    }
    const auto from = [&](std::size_t i) { return listed[i].wide.offset; };
    const auto to = [&](std::size_t i) { return locals[i].data_at + listed[i].wide.packed; };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return from(a) < from(b); });
    std::vector<std::string> damage(listed.size());
    const std::size_t none = listed.size();
    std::size_t reaching = none; // of those before, the one that ends last
    for (const std::size_t i : order) {
        if (reaching != none && to(reaching) > from(i)) {
            add_damage(
                damage[i], "it overlaps " + quoted(listed[reaching].path, listed[reaching].flags) + " in the zip");
            add_damage(damage[reaching], "it overlaps " + quoted(listed[i].path, listed[i].flags) + " in the zip");
        }
        if (to(i) > directory_at) {
            add_damage(damage[i], "its data runs into the central directory");
        }
        if (reaching == none || to(i) > to(reaching)) {
            reaching = i;
        }
    }
    return damage;
}

// Why a member is not unpacked, or "" where it is. Where either header says it is encrypted, its
// data is taken to be.
std::string not_unpacked(const Listed& listed, const Local& local)
{
    if ((listed.flags & encrypted_flag) != 0 || local.encrypted) {
        return "it is encrypted, so it is not unpacked";
    }
    if (listed.method != stored_method && listed.method != deflated_method) {
        return "it is compressed by " + method_name(listed.method)
            + ", which is not unpacked: only stored and deflated members are";
    }
    return "";
}

struct Unpacked {
    bool past_budget = false;
    std::vector<unsigned char> bytes;
    std::string damage;
};

// A member's bytes, unpacked within what is left of the budget, and checked.
Unpacked unpack(Bytes data, const Listed& listed, std::size_t left)
{
    Unpacked unpacked;
    if (listed.wide.size > left || (listed.method == stored_method && data.size() > left)) {
        unpacked.past_budget = true;
        return unpacked;
    }
    if (listed.method == stored_method) {
        unpacked.bytes.assign(data.begin(), data.end());
    } else {
        Inflated inflated = inflate(data, left, static_cast<std::size_t>(listed.wide.size));
        unpacked.past_budget = inflated.past_limit;
        unpacked.bytes = std::move(inflated.bytes);
        if (!inflated.error.empty()) {
            unpacked.damage = "its deflated data is damaged (" + inflated.error + ")";
        }
    }
    if (unpacked.bytes.size() != listed.wide.size) {
        add_damage(unpacked.damage,
            "it unpacks to " + to_decimal(unpacked.bytes.size()) + " bytes, where the zip gives "
                + to_decimal(listed.wide.size));
    }
    const std::uint32_t crc = crc32(unpacked.bytes);
    if (crc != listed.crc) {
        add_damage(unpacked.damage,
            "its CRC-32 does not match: its bytes give " + to_hex(crc, 8) + ", the zip " + to_hex(listed.crc, 8));
    }
    return unpacked;
}

ZipMember member_of(const Listed& listed)
{
    ZipMember member;
    member.path = listed.path;
    member.utf8 = (listed.flags & utf8_flag) != 0;
    member.is_folder = !listed.path.empty() && listed.path.back() == '/';
    member.modified = modified_of(listed.date, listed.time);
    member.size = listed.wide.size;
    member.crc32 = listed.crc;
    return member;
}

// What the CP437 bytes 128 to 255 stand for.
constexpr std::array<char16_t, 128> cp437_upper = {0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592,
    0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

} // namespace

ZipArchive read_zip(Bytes zip, ZipBudget budget, std::size_t depth)
{
    ZipArchive archive;
    archive.left = budget;
    if (depth >= zip_most_depth) {
        archive.error = "it is inside " + to_decimal(depth) + " other zips, and zips are opened only "
            + to_decimal(zip_most_depth) + " deep";
        return archive;
    }
    const End end = read_end(zip);
    if (!end.error.empty()) {
        archive.error = end.error;
        return archive;
    }
    const Directory directory = read_directory(zip, end, budget.entries + 1);
    if (directory.entries.size() > budget.entries) {
        archive.error = too_many();
        archive.left.entries = 0;
        return archive;
    }
    archive.left.entries -= directory.entries.size();
    archive.damage = directory.damage;
    const std::span<const Listed> listed = directory.entries;
    std::vector<Local> locals;
    locals.reserve(listed.size());
    std::transform(listed.begin(), listed.end(), std::back_inserter(locals),
        [&](const Listed& entry) { return read_local(zip, entry); });
    const std::vector<std::string> overlapping = overlaps(listed, locals, end.directory_at);
    archive.members.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ZipMember member = member_of(listed[i]);
        member.damage = locals[i].damage;
        add_damage(member.damage, overlapping[i]);
        const std::string refused = member.is_folder ? "" : not_unpacked(listed[i], locals[i]);
        add_damage(member.damage, refused);
        if (!member.is_folder && refused.empty() && locals[i].found) {
            Unpacked unpacked
                = unpack(part(zip, locals[i].data_at, listed[i].wide.packed), listed[i], archive.left.bytes);
            if (unpacked.past_budget) {
                archive.error = too_large();
                archive.members.clear();
                archive.left.bytes = 0;
                return archive;
            }
            archive.left.bytes -= unpacked.bytes.size();
            member.bytes = std::move(unpacked.bytes);
            add_damage(member.damage, unpacked.damage);
        }
        archive.members.push_back(std::move(member));
    }
    return archive;
}

bool looks_like_zip(std::string_view name, Bytes first)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::string_view extension = ".zip";
    const bool named = name.size() >= extension.size()
        && std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
            [&](char a, char b) { return a == lower(b); });
    return named || (first.size() >= 4 && u32(first, 0) == local_signature);
}

std::string zip_name_in_utf8(std::string_view stored, bool utf8)
{
    const Bytes bytes(reinterpret_cast<const unsigned char*>(stored.data()), stored.size());
    std::string name;
    for (std::size_t at = 0; at < bytes.size();) {
        if (!utf8) {
            name += to_utf8(bytes[at] < 0x80 ? char32_t{bytes[at]} : char32_t{cp437_upper[bytes[at] - 0x80U]});
            ++at;
            continue;
        }
        const Utf8Character character = read_utf8(bytes, at);
        name += to_utf8(character.size == 0 ? char32_t{0xFFFD} : character.code_point);
        at += std::max<std::size_t>(character.size, 1);
    }
    return name;
}

bool is_mac_metadata(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return path.substr(0, 9) == "__MACOSX/" || name.substr(0, 2) == "._";
}

} // namespace harlune
