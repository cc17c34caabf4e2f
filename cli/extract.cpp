// extract: every file of each input as it is on the disk or in the zip, under DIR/INPUT-NAME/,
// folders as folders, with the converted forms beside them where asked for. Names are made safe
// by the names' rule; the file system's seam keeps every write inside DIR.

#include "commands.hpp"
#include "files.hpp"
#include "say.hpp"

#include "convert.hpp"
#include "text/unicode_text.hpp"

#include <array>
#include <cerrno>
#include <map>
#include <set>
#include <vector>

namespace harlune::cli {

namespace {

constexpr std::array<Option, 5> extract_options{{{"-C", true}, {"--text"}, {"--unicode"}, {"--list"}, {"--force"}}};

// Deeper folders are left out: few systems open paths so long.
constexpr std::size_t deepest = 100;

struct Forms {
    bool text = false;
    bool unicode = false;
    bool list = false;
};

// Where each node goes: its folder (safe parts joined by '/', from the input's folder) and, for a
// file, its name and those of its converted forms.
struct Place {
    std::string folder;
    std::string name; // "" for a folder
    std::string converted, unicode, listing;
    bool left_out = false; // a banner's line, or too deep
};

// Why a file could not be written: a link in DIR is not followed, whatever it leads to.
std::string why_not(int error)
{
    return error == ELOOP ? "a link, which is not followed" : error_text(error);
}

// The parts of an input's path that its folder in DIR keeps: all but "." of a relative path, so
// that inputs of one name in different folders land apart; the last alone of a path from the
// root or a drive, or with ".." in it.
std::vector<std::string> parts_kept(std::string_view input)
{
    std::vector<std::string> parts;
    bool whole
        = !input.empty() && input.front() != '/' && input.front() != '\\' && input.find(':') == std::string_view::npos;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find_first_of("/\\", start), input.size());
        const std::string_view part = input.substr(start, end - start);
        whole = whole && part != "..";
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    if (!whole || parts.empty()) {
        return {std::string(base_name(input))};
    }
    return parts;
}

// A folder's path in DIR and a name in it.
std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + '/' + name;
}

bool written_as_file(const Node& node)
{
    return node.type == NodeType::file || !node.error.empty();
}

// The folders from DIR to the one last written into, held open, so that a tree's files go into
// their folders without opening each again; and those that could not be entered, so that each is
// said once, and nothing is written into it.
class Folders {
public:
    explicit Folders(Folder top) : top_(std::move(top)) {}

    struct Entered {
        const Folder* folder = nullptr; // where it could be entered
        int error = 0; // why not, the first time that a folder on the way could not be entered
        std::string failed; // that folder's path, from DIR
    };

    Entered enter(const std::string& path)
    {
        std::vector<std::string> parts;
        for (std::size_t start = 0; start < path.size();) {
            const std::size_t slash = std::min(path.find('/', start), path.size());
            parts.push_back(path.substr(start, slash - start));
            start = slash + 1;
        }
        std::size_t same = 0;
        while (same < open_.size() && same < parts.size() && open_[same].first == parts[same]) {
            ++same;
        }
        open_.resize(same);
        std::string entered_path;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            entered_path += (i == 0 ? "" : "/") + parts[i];
            if (failed_.contains(entered_path)) {
                return {};
            }
            if (i < same) {
                continue;
            }
            OpenedFolder entered = enter_folder(open_.empty() ? top_ : open_.back().second, parts[i]);
            if (entered.error != 0) {
                failed_.insert(entered_path);
                return {nullptr, entered.error, entered_path};
            }
            open_.emplace_back(parts[i], std::move(entered.folder));
        }
        return {open_.empty() ? &top_ : &open_.back().second, 0, ""};
    }

    [[nodiscard]] const Folder& top() const { return top_; }

private:
    Folder top_;
    std::vector<std::pair<std::string, Folder>> open_;
    std::set<std::string> failed_;
};

class Extraction {
public:
    Extraction(Folder top, Forms forms, bool force) : folders_(std::move(top)), forms_(forms), force_(force) {}

    int extract(const std::string& input, const Report& report)
    {
        status_ = status_ok;
        existing_ = {};
        const std::vector<Place> places = plan(input, report);
        for (std::size_t i = 0; i < report.nodes.size(); ++i) {
            write_node(input, report, i, places[i]);
        }
        say_existing(input);
        return status_;
    }

private:
    Folders folders_;
    // The names in DIR and in the folders of the inputs' paths, by the folder's path in DIR.
    std::map<std::string, NamePlace> input_names_;
    Forms forms_;
    bool force_;
    int status_ = status_ok;
    // The files of this input that were there already: the first's path, and how many.
    struct Existing {
        std::string first;
        std::size_t count = 0;
    } existing_;

    // Once for each input, rather than a line for each of its files, which extracting it again
    // would give by the hundred.
    void say_existing(const std::string& input) const
    {
        if (existing_.count == 1) {
            say(escaped(input), existing_.first + " exists; --force replaces it");
        } else if (existing_.count > 1) {
            say(escaped(input),
                existing_.first + " and " + std::to_string(existing_.count - 1)
                    + (existing_.count == 2 ? " other file exist" : " other files exist") + "; --force replaces them");
        }
    }

    // Each node's place: first every file's own name, then its converted forms', so that the disk's
    // own names are kept where a form's name would be alike.
    std::vector<Place> plan(const std::string& input, const Report& report)
    {
        std::vector<Place> places(report.nodes.size());
        std::map<std::string, NamePlace> names;
        // An input that could not be read is not copied: it is there already.
        const Node& top = report.nodes.front();
        const std::vector<std::string> input_parts = parts_kept(input);
        std::string input_folder;
        for (std::size_t part = 0; part + 1 < input_parts.size(); ++part) {
            input_folder = joined(input_folder, input_names_[input_folder].folder(input_parts[part]));
        }
        if (top.type == NodeType::file) {
            places[0].folder = input_folder;
            places[0].name = input_names_[input_folder].take(input_parts.back());
        } else if (top.error.empty()) {
            places[0].folder = joined(input_folder, input_names_[input_folder].take(input_parts.back()));
        }
        bool too_deep = false;
        // What an unfinished write left is named after the rest, so that a whole file of its name
        // keeps the name.
        for (const bool unfinished : {false, true}) {
            for (std::size_t i = 1; i < report.nodes.size(); ++i) {
                const Node& node = report.nodes[i];
                Place& place = places[i];
                if ((node.role == EntryRole::unfinished_write) != unfinished) {
                    continue;
                }
                if (node.depth > deepest || node.role == EntryRole::banner) {
                    too_deep = too_deep || node.depth > deepest;
                    place.left_out = true;
                    continue;
                }
                place.folder = places[node.parent].folder;
                const bool file = written_as_file(node);
                for (std::size_t part = 0; part < node.parts.size(); ++part) {
                    if (file && part + 1 == node.parts.size()) {
                        place.name = names[place.folder].take(node.parts[part]);
                    } else {
                        place.folder = joined(place.folder, names[place.folder].folder(node.parts[part]));
                    }
                }
            }
        }
        if (too_deep) {
            say(escaped(input), "folders more than " + std::to_string(deepest) + " deep are left out");
            status_ = status_failed;
        }
        for (std::size_t i = 0; i < report.nodes.size(); ++i) {
            Place& place = places[i];
            const Node& node = report.nodes[i];
            if (place.name.empty() || !node.damage.empty() || node.type != NodeType::file) {
                continue;
            }
            NamePlace& here = i == 0 ? input_names_[place.folder] : names[place.folder];
            const bool text = node.kind.kind == FileKind::text && !node.bytes.empty();
            const bool saved = node.kind.kind == FileKind::saved;
            if ((text || saved) && forms_.text) {
                place.converted = here.take(converted_name(place.name));
            }
            if ((text || saved) && forms_.unicode) {
                place.unicode = here.take(unicode_name(place.name));
            }
            if (saved && forms_.list) {
                place.listing = here.take(listing_name(place.name));
            }
        }
        return places;
    }

    // A file written into its folder; where the folder could not be entered, that is said once, and
    // the file is left out.
    void write(const std::string& where, const std::string& folder, const std::string& name,
        std::span<const unsigned char> bytes)
    {
        const Folders::Entered into = entered(where, folder);
        if (into.folder == nullptr) {
            return;
        }
        const int error = write_file(*into.folder, name, bytes, {.replace = force_, .durable = false});
        if (error == 0) {
            return;
        }
        const std::string path = escaped(folders_.top().path() + "/" + joined(folder, name));
        status_ = status_failed;
        if (error != EEXIST) {
            say(where, path + ": " + why_not(error));
        } else if (existing_.count++ == 0) {
            existing_.first = path;
        }
    }

    Folders::Entered entered(const std::string& where, const std::string& folder)
    {
        Folders::Entered into = folders_.enter(folder);
        if (into.folder == nullptr) {
            status_ = status_failed;
        }
        if (into.error != 0) {
            say(where,
                escaped(folders_.top().path() + "/" + into.failed) + ": " + why_not(into.error)
                    + ": nothing is written into it");
        }
        return into;
    }

    void write_node(const std::string& input, const Report& report, std::size_t index, const Place& place)
    {
        const Node& node = report.nodes[index];
        const std::string here = where(input, report, index);
        if (!node.error.empty()) {
            say(here, node.error);
            status_ = status_failed;
        }
        if (!node.damage.empty()) {
            say(here, node.damage);
            status_ = status_failed;
        }
        if (place.left_out || (index == 0 && !node.error.empty())) {
            return;
        }
        if (place.name.empty()) {
            entered(here, place.folder);
            return;
        }
        write(here, place.folder, place.name, node.bytes);
        if (place.converted.empty() && place.unicode.empty() && place.listing.empty()) {
            return;
        }
        std::vector<unsigned char> text(node.bytes.begin(), node.bytes.end());
        if (node.kind.kind == FileKind::saved) {
            text = listing_of(node).listing;
            if (!place.listing.empty()) {
                write(here, place.folder, place.listing, text);
            }
        }
        if (text.empty()) {
            return;
        }
        if (!place.unicode.empty()) {
            const std::string unicode = to_unicode_text(text);
            write(here, place.folder, place.unicode,
                {reinterpret_cast<const unsigned char*>(unicode.data()), unicode.size()});
        }
        if (!place.converted.empty()) {
            to_ascii(text);
            write(here, place.folder, place.converted, text);
        }
    }
};

int run_extract(const Parsed& parsed)
{
    const std::string directory = parsed.value("-C").value_or(".");
    OpenedFolder top = open_folder(directory, true);
    if (top.error != 0) {
        say(escaped(directory), error_text(top.error));
        return status_failed;
    }
    Extraction extraction(std::move(top.folder),
        {.text = parsed.has("--text"), .unicode = parsed.has("--unicode"), .list = parsed.has("--list")},
        parsed.has("--force"));
    return for_each_input(parsed.operands,
        [&](const std::string& input, const Report& report) { return extraction.extract(input, report); });
}

} // namespace

const Command extract_command{"extract", "extract [-C DIR] [--text] [--unicode] [--list] [--force] INPUT...",
    "every file of each input, into DIR/INPUT-NAME/",
    "Writes every file of each input as it is on the disk or in the zip under DIR/INPUT-NAME/\n"
    "(a relative input's folders kept: DIR/disks/a/game.atr/), folders as folders, names made\n"
    "safe for any system (and never alike when case is ignored), each written to a temporary\n"
    "name and renamed into place. Nothing is written outside DIR, and no file there is replaced\n"
    "unless --force is given. A damaged file is written as far as it could be read, and named on\n"
    "standard error.\n\n"
    "  -C DIR      the folder to write into (made where missing; default: the current folder)\n"
    "  --text      beside each ATASCII text and listed SAVEd program, NAME.txt, as harlune converts it\n"
    "  --unicode   beside each, NAME.utf8.txt, the Unicode form (as to-unicode writes it)\n"
    "  --list      beside each SAVEd program, NAME.LST, its listing in ATASCII\n"
    "  --force     replace files that are there already\n",
    extract_options, 1, any_number, run_extract};

} // namespace harlune::cli
