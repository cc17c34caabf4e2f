#include "archive/dcm.hpp"
#include "bytes.hpp"
#include "digits.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace harlune {
namespace {

// A pass starts with its type: the whole archive, or the first of several files.
enum PassType : unsigned { whole_archive = 0xFA, one_of_several_files = 0xF9 };
// Then a byte of the last pass's bit 7, the density in bits 5-6 and the pass's number, and then the
// first sector's number.
constexpr std::size_t pass_header = 4;
constexpr unsigned last_pass = 0x80;
constexpr unsigned pass_number_bits = 0x1F;
constexpr unsigned next_in_order = 0x80; // in a record's type: the next record is the next sector

// A record's type, but for its bit 7.
enum RecordType : unsigned {
    modify_begin = 0x41,
    dos_sector = 0x42,
    compressed = 0x43,
    modify_end = 0x44,
    end_of_pass = 0x45,
    same_as_previous = 0x46,
    uncompressed = 0x47,
};

struct Density {
    std::size_t sector_size;
    std::size_t sector_count; // the fewest sectors an image of it has
    std::size_t most_sectors;
    std::string_view name;
};

// Bits 5-6 of a pass header's second byte: single, double, enhanced; 3 is none.
constexpr std::array<Density, 3> densities
    = {{{128, 720, dcm_most_sectors, "single"}, {256, 720, dcm_most_sectors, "double"}, {128, 1040, 1040, "enhanced"}}};

unsigned density_code(unsigned info)
{
    return info >> 5U & 3U;
}

// Built by appending: GCC 12 warns of an overlap that cannot happen in "..." + std::string.
std::string hex_byte(unsigned value)
{
    std::string text = "$";
    text += to_hex(value, 2);
    return text;
}

// Reads the archive's bytes in order; each take fails at the archive's end.
struct Cursor {
    Bytes bytes;
    std::size_t at = 0;

    bool has(std::size_t count) const { return bytes.size() - at >= count; }
    unsigned next() { return bytes[at++]; }
    // The next count bytes; takes has(count).
    Bytes take(std::size_t count)
    {
        at += count;
        return bytes.subspan(at - count, count);
    }
};

// What decode gives where the archive ends inside a record.
constexpr std::string_view cut = "cut";

// Decodes the archive's records in turn, each into the sector that the one before it left.
struct Decoder {
    Cursor in;
    std::size_t size; // the sectors'
    std::array<unsigned char, 256> buffer{};

    std::span<const unsigned char> sector() const { return std::span(buffer).first(size); }

    // Decodes one record's data, after its type byte. Returns why it cannot, or "".
    std::string decode(unsigned type)
    {
        switch (type) {
        case modify_begin:
        case modify_end: return change(type);
        case dos_sector: {
            // A 128-byte sector whose first 123 bytes repeat the first of the 5 that end it.
            if (size != 128) {
                return "a record of type $42 in a disk of " + to_decimal(size) + "-byte sectors, which it cannot fill";
            }
            if (!in.has(5)) {
                return std::string(cut);
            }
            std::copy_n(in.take(5).begin(), 5, buffer.begin() + 123);
            std::fill_n(buffer.begin(), 123, buffer[123]);
            return "";
        }
        case compressed: return decompress();
        case same_as_previous: return "";
        case uncompressed:
            if (!in.has(size)) {
                return std::string(cut);
            }
            std::copy_n(in.take(size).begin(), size, buffer.begin());
            return "";
        default: return "a record of type " + hex_byte(type) + ", which DCM does not have";
        }
    }

    // $41 changes the bytes from an offset down to the sector's first, given last first; $44 those
    // from an offset to the sector's end.
    std::string change(unsigned type)
    {
        const bool from_start = type == modify_begin;
        if (!in.has(1)) {
            return std::string(cut);
        }
        const std::size_t offset = in.next();
        if (offset >= size) {
            return "a record of type " + hex_byte(type) + " changes bytes " + (from_start ? "up to " : "from ")
                + to_decimal(offset) + ", past the sector's end";
        }
        const std::size_t count = from_start ? offset + 1 : size - offset;
        if (!in.has(count)) {
            return std::string(cut);
        }
        const Bytes bytes = in.take(count);
        if (from_start) {
            std::reverse_copy(bytes.begin(), bytes.end(), buffer.begin());
        } else {
            std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        return "";
    }

    // Blocks in turn: the offset where bytes copied end, those bytes; the offset where a run of one
    // byte ends, that byte. An offset of 0 is the sector's end, but where it starts the first
    // block, which copies nothing then.
    std::string decompress()
    {
        std::size_t at = 0;
        for (bool copied = true; at < size; copied = !copied) {
            if (!in.has(1)) {
                return std::string(cut);
            }
            std::size_t end = in.next();
            if (end == 0 && (at > 0 || !copied)) {
                end = size;
            }
            if (end < at || end > size) {
                return "a record of type $43 has a block that ends at " + to_decimal(end) + ", not between "
                    + to_decimal(at) + " and " + to_decimal(size);
            }
            if (!in.has(copied ? end - at : 1)) {
                return std::string(cut);
            }
            if (copied) {
                const Bytes bytes = in.take(end - at);
                std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                    buffer.begin() + static_cast<std::ptrdiff_t>(end), static_cast<unsigned char>(in.next()));
            }
            at = end;
        }
        return "";
    }
};

} // namespace

bool looks_like_dcm(Bytes bytes)
{
    return bytes.size() >= pass_header && (bytes[0] == whole_archive || bytes[0] == one_of_several_files)
        && (bytes[1] & pass_number_bits) == 1 && density_code(bytes[1]) < densities.size() && word(bytes, 2) != 0;
}

UnpackedDcm unpack_dcm(Bytes archive)
{
    UnpackedDcm out;
    const unsigned density_bits = density_code(archive[1]);
    const Density density = densities[density_bits];
    out.sector_size = density.sector_size;
    out.sectors.resize(density.sector_count * density.sector_size);
    Decoder decoder{{archive}, density.sector_size};
    Cursor& in = decoder.in;
    std::size_t last = 0; // the highest sector decoded: those before it are decoded or empty
    // What a damaged archive leaves: its sectors up to the last decoded, and the words for it.
    const auto stop = [&](const std::string& what) {
        out.sectors.resize(last * density.sector_size);
        out.sector_count = std::max(density.sector_count, last);
        out.damage = "the DCM archive " + what + ". "
            + (last == 0 ? "Nothing could be unpacked from it"
                    : last == 1
                    ? "Sector 1 was unpacked from it; whatever it held after is lost"
                    : "Sectors 1–" + to_decimal(last) + " were unpacked from it; whatever it held after them is lost");
        return out;
    };
    const auto cut_short = [&](const std::string& where) {
        return stop("is cut short: it ends at byte " + to_decimal(archive.size()) + ", " + where);
    };
    const auto damaged = [&](std::size_t at, const std::string& why) {
        return stop("is damaged at byte " + to_decimal(at) + ": " + why);
    };
    for (std::size_t pass = 1;; ++pass) {
        const std::size_t header_at = in.at;
        if (!in.has(pass_header)) {
            return cut_short("where its next pass should begin");
        }
        const unsigned type = in.next();
        const unsigned info = in.next();
        std::size_t sector = word(archive, in.at);
        in.at += 2;
        if (type != whole_archive && type != one_of_several_files) {
            return damaged(header_at, "a pass starts with " + hex_byte(type) + ", not $FA or $F9");
        }
        if ((info & pass_number_bits) != pass % 32) {
            return damaged(
                header_at, "its pass " + to_decimal(pass % 32) + " is numbered " + to_decimal(info & pass_number_bits));
        }
        if (density_code(info) != density_bits) {
            const unsigned other = density_code(info);
            const std::string given = other < densities.size()
                ? " is of " + std::string(densities[other].name) + " density, its first of " + std::string(density.name)
                : " gives a density that DCM does not have";
            return damaged(header_at, "its pass " + to_decimal(pass % 32) + given);
        }
        for (;;) {
            const std::size_t record_at = in.at;
            if (!in.has(1)) {
                return cut_short("inside a pass");
            }
            const unsigned record = in.next();
            if ((record & ~next_in_order) == end_of_pass) {
                break;
            }
            if (sector == 0 || sector > density.most_sectors) {
                return damaged(record_at,
                    "a record for sector " + to_decimal(sector) + ", outside sectors 1–"
                        + to_decimal(density.most_sectors));
            }
            const std::string why = decoder.decode(record & ~next_in_order);
            if (why == cut) {
                return cut_short("inside the record for sector " + to_decimal(sector));
            }
            if (!why.empty()) {
                return damaged(record_at, why + ", for sector " + to_decimal(sector));
            }
            const std::size_t slot = (sector - 1) * density.sector_size;
            out.sectors.resize(std::max(out.sectors.size(), slot + density.sector_size));
            const std::span<const unsigned char> decoded = decoder.sector();
            std::copy(decoded.begin(), decoded.end(), out.sectors.begin() + static_cast<std::ptrdiff_t>(slot));
            ++out.sectors_decoded;
            last = std::max(last, sector);
            if ((record & next_in_order) != 0) {
                ++sector;
            } else if (in.has(2)) {
                sector = word(archive, in.at);
                in.at += 2;
            } else {
                return cut_short("before the number of the sector after " + to_decimal(sector));
            }
        }
        if ((info & last_pass) != 0) {
            out.sector_count = out.sectors.size() / density.sector_size;
            return out;
        }
    }
}

} // namespace harlune
