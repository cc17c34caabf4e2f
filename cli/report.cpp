// Until the library gives one report per input, this asks its readers, its zip reader and its
// kind rule in turn, and only arranges their answers in tree order.

#include "report.hpp"

#include "archive/dcm.hpp"
#include "archive/zip.hpp"
#include "disk/read.hpp"
#include "text/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace harlune::cli {

namespace {

std::span<const unsigned char> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// As the page opens a file as an image: by the ATR signature or a DCM's first pass, or an XFD,
// which has no header, by its name.
bool opened_as_image(std::string_view name, std::span<const unsigned char> bytes)
{
    const auto ends_with = [&](std::string_view suffix) {
        return name.size() >= suffix.size()
            && std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    return file_kind(bytes).kind == FileKind::image || looks_like_dcm(bytes) || ends_with(".atr") || ends_with(".xfd")
        || ends_with(".dcm");
}

std::vector<std::string> split(std::string_view path)
{
    std::vector<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        if (slash != 0) {
            parts.emplace_back(path.substr(0, slash));
        }
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return parts;
}

class Reader {
public:
    Report take() { return std::move(report_); }

    std::span<const unsigned char> hold(std::vector<unsigned char> bytes)
    {
        return report_.held_bytes.emplace_back(std::move(bytes));
    }

    // A file named name (its own parts), inside parent, zips_above zips deep.
    void add(std::vector<std::string> parts, std::span<const unsigned char> bytes, std::size_t parent,
        std::size_t zips_above, std::string modified)
    {
        Node node;
        node.parent = parent;
        node.depth = parent == no_parent ? 0 : report_.nodes[parent].depth + 1;
        node.bytes = bytes;
        node.modified = std::move(modified);
        const std::string name = parts.empty() ? std::string() : parts.back();
        node.parts = std::move(parts);
        if (looks_like_zip(name, bytes)) {
            node.type = NodeType::zip;
            add_zip(std::move(node), zips_above);
        } else if (opened_as_image(name, bytes)) {
            node.type = NodeType::image;
            add_image(std::move(node));
        } else {
            node.kind = file_kind(bytes);
            report_.nodes.push_back(std::move(node));
        }
    }

private:
    Report report_;
    ZipBudget left_;

    void add_zip(Node node, std::size_t zips_above)
    {
        if (zips_above >= zip_most_depth) {
            node.error = "a zip inside " + std::to_string(zips_above) + " other zips: zips are opened only "
                + std::to_string(zip_most_depth) + " deep";
            report_.nodes.push_back(std::move(node));
            return;
        }
        ZipArchive zip = read_zip(node.bytes, left_, zips_above);
        left_ = zip.left;
        node.error = zip.error;
        node.damage = zip.damage;
        const std::size_t index = report_.nodes.size();
        report_.nodes.push_back(std::move(node));
        for (ZipMember& member : zip.members) {
            if (is_mac_metadata(member.path)) {
                continue;
            }
            std::vector<std::string> parts = split(zip_name_in_utf8(member.path, member.utf8));
            if (member.is_folder) {
                Node folder;
                folder.parent = index;
                folder.depth = report_.nodes[index].depth + 1;
                folder.type = NodeType::folder;
                folder.parts = std::move(parts);
                folder.modified = member.modified;
                folder.damage = member.damage;
                report_.nodes.push_back(std::move(folder));
                continue;
            }
            const std::size_t at = report_.nodes.size();
            add(std::move(parts), hold(std::move(member.bytes)), index, zips_above + 1, member.modified);
            if (!member.damage.empty()) {
                std::string& damage = report_.nodes[at].damage;
                damage.insert(0, damage.empty() ? member.damage : member.damage + "; ");
            }
        }
    }

    void add_image(Node node)
    {
        const DiskImage& image = report_.held_images.emplace_back(read_disk_image(node.bytes));
        node.error = image.error;
        node.damage = image.damage;
        node.container = image.container;
        node.file_system = image.file_system;
        node.density = image.density;
        const std::size_t index = report_.nodes.size();
        report_.nodes.push_back(std::move(node));
        // Tree order: each folder's entries after it, walked with a stack of our own.
        const std::vector<DiskEntry>& entries = image.entries;
        std::vector<std::vector<std::size_t>> inside(entries.size() + 1);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t folder = entries[i].folder;
            const bool known = folder < i && entries[folder].is_folder;
            inside[known ? folder : entries.size()].push_back(i);
        }
        std::vector<std::pair<std::size_t, std::size_t>> waiting; // an entry, and its parent's node
        for (auto child = inside.back().rbegin(); child != inside.back().rend(); ++child) {
            waiting.emplace_back(*child, index);
        }
        while (!waiting.empty()) {
            const auto [entry_index, parent] = waiting.back();
            waiting.pop_back();
            const DiskEntry& entry = entries[entry_index];
            Node child;
            child.parent = parent;
            child.depth = report_.nodes[parent].depth + 1;
            child.type = entry.is_folder ? NodeType::folder : NodeType::file;
            child.parts = {to_unicode_line(bytes_of(entry.name))};
            child.bytes = entry.bytes;
            child.modified = entry.modified;
            child.damage = entry.damage;
            child.role = entry.role;
            if (!entry.is_folder) {
                child.kind = file_kind(entry.bytes);
            }
            const std::size_t at = report_.nodes.size();
            report_.nodes.push_back(std::move(child));
            for (auto grandchild = inside[entry_index].rbegin(); grandchild != inside[entry_index].rend();
                 ++grandchild) {
                waiting.emplace_back(*grandchild, at);
            }
        }
    }
};

} // namespace

Report report_of(std::string_view name, std::vector<unsigned char> bytes)
{
    Reader reader;
    const std::span<const unsigned char> whole = reader.hold(std::move(bytes));
    reader.add({std::string(name)}, whole, no_parent, 0, "");
    return reader.take();
}

std::string path_in_input(const Report& report, std::size_t index)
{
    std::vector<const Node*> chain;
    for (std::size_t at = index; at != no_parent && report.nodes[at].parent != no_parent;
         at = report.nodes[at].parent) {
        chain.push_back(&report.nodes[at]);
    }
    std::string path;
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        for (const std::string& part : (*node)->parts) {
            path += path.empty() ? "" : "/";
            path += part;
        }
    }
    return path;
}

BasicListing listing_of(const Node& file, BasicDialect asked)
{
    return list_basic_program(file.bytes, asked);
}

} // namespace harlune::cli

namespace harlune::cli {

namespace {

// Characters that some system refuses in a name or reads as a path: the slashes, the colon,
// Windows' wildcards and quotes, and the control characters.
bool unsafe(char c)
{
    return std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20
        || c == 0x7F;
}

std::string lower(std::string_view name)
{
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
        [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lowered;
}

// One part, as a person recognises it, that names no other place: blanks at its ends and dots at
// its end dropped (Windows drops them), nothing left or only dots given as "_", and Windows'
// reserved names given a "_" first.
std::string safe_part(std::string_view part)
{
    std::string kept(part);
    std::replace_if(kept.begin(), kept.end(), unsafe, '_');
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!kept.empty() && blank(kept.front())) {
        kept.erase(kept.begin());
    }
    while (!kept.empty() && (blank(kept.back()) || kept.back() == '.')) {
        kept.pop_back();
    }
    if (kept.empty()) {
        return "_";
    }
    const std::string lowered = lower(kept.substr(0, kept.find('.')));
    constexpr std::array<std::string_view, 4> reserved{"con", "prn", "aux", "nul"};
    const bool numbered = lowered.size() == 4 && (lowered.starts_with("com") || lowered.starts_with("lpt"))
        && std::isdigit(static_cast<unsigned char>(lowered[3])) != 0;
    if (numbered || std::find(reserved.begin(), reserved.end(), lowered) != reserved.end()) {
        return "_" + kept;
    }
    return kept;
}

} // namespace

std::string NamePlace::take(std::string_view name)
{
    const std::string safe = safe_part(name);
    const auto free = [&](const std::string& tried) { return !taken_.contains(lower(tried)); };
    std::string tried = safe;
    const std::size_t dot = safe.rfind('.');
    const bool has_extension = dot != std::string::npos && dot > 0;
    for (unsigned count = 2; !free(tried); ++count) {
        tried = has_extension ? safe.substr(0, dot) + " (" + std::to_string(count) + ")" + safe.substr(dot)
                              : safe + " (" + std::to_string(count) + ")";
    }
    taken_.insert(lower(tried));
    return tried;
}

std::string NamePlace::folder(std::string_view name)
{
    const auto known = folders_.find(std::string(name));
    if (known != folders_.end()) {
        return known->second;
    }
    std::string taken = take(name);
    folders_.emplace(std::string(name), taken);
    return taken;
}

std::string converted_name(std::string_view name)
{
    return std::string(name) + ".txt";
}

std::string unicode_name(std::string_view name)
{
    return std::string(name) + ".utf8.txt";
}

std::string listing_name(std::string_view name)
{
    return std::string(name) + ".LST";
}

} // namespace harlune::cli
