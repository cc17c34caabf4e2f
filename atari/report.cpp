#include "report.hpp"
#include "archive/dcm.hpp"
#include "archive/zip.hpp"
#include "digits.hpp"
#include "disk/read.hpp"
#include "disk/sectors.hpp"
#include "text/pc_text.hpp"
#include "text/unicode_text.hpp"
#include "text/utf8.hpp"
#include "writer/disk_writer.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace harlune {
namespace {

constexpr std::size_t no_entry = static_cast<std::size_t>(-1);

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix)
{
    return name.size() >= suffix.size()
        && std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
            [](char wanted, char given) {
                return wanted == (given >= 'A' && given <= 'Z' ? given - 'A' + 'a' : given);
            });
}

// An .XFD image has no header, so a file is taken for an image by its name too.
bool named_as_image(std::string_view name)
{
    constexpr std::array<std::string_view, 3> suffixes = {".atr", ".xfd", ".dcm"};
    return std::any_of(suffixes.begin(), suffixes.end(),
        [&](std::string_view suffix) { return ends_with_ignoring_case(name, suffix); });
}

// The last part of a path: a file's own name.
std::string_view own_name(std::string_view path)
{
    return path.substr(std::min(path.size(), path.find_last_of('/') + 1));
}

// A name that a disk stored in ATASCII as the Atari showed it: a name of blanks reads as none.
std::string disk_name(std::string_view stored)
{
    if (std::all_of(stored.begin(), stored.end(), [](char c) { return c == ' '; })) {
        return "(no name)";
    }
    return to_unicode_line({reinterpret_cast<const unsigned char*>(stored.data()), stored.size()});
}

std::string advice_for(const Kind& kind)
{
    if (kind.kind != FileKind::pc) {
        return std::string(named(kind.kind).about);
    }
    if (kind.detail == "UTF-8 text") {
        return "Text for a PC already, in UTF-8, the way that PCs write the characters past ASCII: download it as it "
               "is. Converting it would break those characters, as byte 155, the Atari's end of line, is part of many "
               "of them.";
    }
    return "Text for a PC already, with a PC's line ends: download it as it is. Converting it would change any byte "
           "155 "
           "or 127 in it, which here are not the Atari's end of line and tab.";
}

// The rows of one file given, and what they view.
class Reporter {
public:
    explicit Reporter(Report& report) : report_(report) {}

    void add(std::string_view path, std::span<const unsigned char> bytes, std::size_t parent, std::size_t zip_depth)
    {
        if (looks_like_zip(path, bytes.first(std::min<std::size_t>(bytes.size(), 4)))) {
            add_zip(path, bytes, parent, zip_depth);
        } else if (named_as_image(path) || file_kind(bytes).kind == FileKind::image) {
            add_image(path, bytes, parent);
        } else {
            ReportRow& row = add_row(RowType::file, parent, std::string(own_name(path)));
            row.bytes = bytes;
            row.file = answer_file(bytes);
        }
    }

private:
    Report& report_;
    ZipBudget left_;

    ReportRow& add_row(RowType type, std::size_t parent, std::string name)
    {
        ReportRow row;
        row.type = type;
        row.parent = parent;
        row.depth = parent == no_row ? 0 : report_.rows[parent].depth + 1;
        row.name = std::move(name);
        report_.rows.push_back(std::move(row));
        return report_.rows.back();
    }

    void add_image(std::string_view path, std::span<const unsigned char> bytes, std::size_t parent)
    {
        const std::size_t image_row = report_.rows.size();
        ReportRow& row = add_row(RowType::image, parent, std::string(own_name(path)));
        row.bytes = bytes;
        row.answer = report_.images.size();
        report_.disks.push_back(read_disk_image(bytes));
        const DiskImage& disk = report_.disks.back();
        const AddAnswer adding = why_cannot_add(bytes, disk);
        ImageAnswer answer{disk.container, disk.file_system, disk.density, density_shown(disk), disk.refusal,
            disk.error, disk.damage, adding.reason, adding.warning, 0};
        answer.files = static_cast<std::size_t>(std::count_if(
            disk.entries.begin(), disk.entries.end(), [](const DiskEntry& entry) { return !entry.is_folder; }));
        report_.images.push_back(std::move(answer));
        add_entries(disk.entries, image_row);
    }

    // The entries in tree order: each folder's entries right after it, in the directory's order.
    // An entry whose folder is no folder before it is put at the top.
    void add_entries(const std::vector<DiskEntry>& entries, std::size_t image_row)
    {
        std::vector<std::size_t> first_child(entries.size() + 1, no_entry);
        std::vector<std::size_t> next_sibling(entries.size(), no_entry);
        const std::size_t top = entries.size();
        for (std::size_t i = entries.size(); i-- > 0;) {
            const std::size_t folder = entries[i].folder;
            const std::size_t holder = folder < i && entries[folder].is_folder ? folder : top;
            next_sibling[i] = first_child[holder];
            first_child[holder] = i;
        }
        std::vector<std::size_t> row_of(entries.size() + 1, image_row);
        std::vector<std::size_t> waiting;
        for (std::size_t child = first_child[top]; child != no_entry; child = next_sibling[child]) {
            waiting.push_back(child);
        }
        std::reverse(waiting.begin(), waiting.end());
        while (!waiting.empty()) {
            const std::size_t i = waiting.back();
            waiting.pop_back();
            const DiskEntry& entry = entries[i];
            const std::size_t holder = entry.folder < i && entries[entry.folder].is_folder ? entry.folder : top;
            row_of[i] = report_.rows.size();
            ReportRow& row
                = add_row(entry.is_folder ? RowType::folder : RowType::file, row_of[holder], disk_name(entry.name));
            row.modified = entry.modified;
            row.damage = entry.damage;
            row.role = entry.role;
            if (!entry.is_folder) {
                row.bytes = entry.bytes;
                row.file = answer_file(entry.bytes);
            }
            const std::size_t children = waiting.size();
            for (std::size_t child = first_child[i]; child != no_entry; child = next_sibling[child]) {
                waiting.push_back(child);
            }
            std::reverse(waiting.begin() + static_cast<std::ptrdiff_t>(children), waiting.end());
        }
    }

    void add_zip(std::string_view path, std::span<const unsigned char> bytes, std::size_t parent, std::size_t depth)
    {
        const std::size_t zip_row = report_.rows.size();
        ReportRow& zip = add_row(RowType::zip, parent, std::string(own_name(path)));
        zip.answer = report_.zips.size();
        zip.bytes = bytes;
        ZipArchive archive = read_zip(bytes, left_, depth);
        left_ = archive.left;
        report_.zips.push_back({archive.error, archive.damage, 0, ""});
        std::vector<ZipMember*> members;
        for (ZipMember& member : archive.members) {
            if (is_mac_metadata(member.path)) {
                report_.zips[report_.rows[zip_row].answer].left_out += member.is_folder ? 0 : 1;
            } else {
                members.push_back(&member);
            }
        }
        ZipAnswer& answer = report_.zips[report_.rows[zip_row].answer];
        if (answer.left_out != 0) {
            answer.note = "Left out " + to_decimal(answer.left_out)
                + (answer.left_out == 1 ? " file that macOS adds" : " files that macOS adds")
                + " to the zips that it makes (in __MACOSX, or named ._ and a name): they hold its notes on the "
                  "files, not the files.";
        }
        std::sort(
            members.begin(), members.end(), [](const ZipMember* a, const ZipMember* b) { return a->path < b->path; });
        // The folders of the member before, each with its row.
        std::vector<std::pair<std::string_view, std::size_t>> open;
        for (ZipMember* member : members) {
            std::vector<std::string_view> parts;
            for (std::string_view rest = member->path; !rest.empty();) {
                const std::string_view part = rest.substr(0, rest.find('/'));
                rest.remove_prefix(std::min(rest.size(), part.size() + 1));
                if (!part.empty()) {
                    parts.push_back(part);
                }
            }
            const std::size_t folders
                = member->is_folder ? parts.size() : parts.size() - std::min<std::size_t>(parts.size(), 1);
            std::size_t kept = 0;
            while (kept < std::min(open.size(), folders) && open[kept].first == parts[kept]) {
                ++kept;
            }
            open.resize(kept);
            for (std::size_t i = kept; i < folders; ++i) {
                const std::size_t holder = open.empty() ? zip_row : open.back().second;
                open.emplace_back(parts[i], report_.rows.size());
                add_row(RowType::folder, holder, zip_name_in_utf8(parts[i], member->utf8));
            }
            if (member->is_folder || parts.empty()) {
                continue;
            }
            const std::size_t holder = open.empty() ? zip_row : open.back().second;
            report_.unpacked.push_back(std::move(member->bytes));
            const std::span<const unsigned char> held(report_.unpacked.back());
            const std::string name = zip_name_in_utf8(parts.back(), member->utf8);
            const std::size_t member_row = report_.rows.size();
            if (member->damage.empty()) {
                add(name, held, holder, depth + 1);
            } else {
                ReportRow& row = add_row(RowType::file, holder, name);
                row.bytes = held;
                row.damage = member->damage;
                row.file = answer_file(held);
            }
            report_.rows[member_row].modified = member->modified;
        }
    }
};

} // namespace

FileAnswer answer_file(std::span<const unsigned char> bytes)
{
    const Kind kind = file_kind(bytes);
    FileAnswer answer{kind.kind, kind.detail, advice_for(kind), std::nullopt, MarkTells::plain};
    if (kind.kind == FileKind::saved) {
        answer.listing = list_basic_program(bytes.first(std::min(bytes.size(), kind_prefix)));
        if (!answer.listing->listing.empty()) {
            answer.advice.clear();
        }
    } else if (kind.kind == FileKind::pc) {
        answer.mark = mark_tells(bytes.first(std::min(bytes.size(), answer_prefix)));
    }
    return answer;
}

bool read_whole(std::string_view name, std::span<const unsigned char> first)
{
    return looks_like_zip(name, first) || named_as_image(name) || looks_like_dcm(first)
        || (first.size() >= atr_signature.size()
            && std::equal(atr_signature.begin(), atr_signature.end(), first.begin()));
}

Report report_file(std::string_view name, std::span<const unsigned char> bytes)
{
    Report report;
    Reporter(report).add(name, bytes, no_row, 0);
    return report;
}

std::vector<std::string> path_parts(const Report& report, std::size_t row, std::size_t above)
{
    std::vector<std::string> parts;
    for (std::size_t at = row; at != above && at != no_row; at = report.rows[at].parent) {
        parts.push_back(report.rows[at].name);
    }
    std::reverse(parts.begin(), parts.end());
    return parts;
}

} // namespace harlune
