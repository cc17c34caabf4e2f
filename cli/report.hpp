#pragma once

// What the library makes of one input, as the command line shows it: the input itself (a loose
// file, a disk image or a zip) and, inside it, every folder and file in tree order, images and
// zips inside zips opened as the page opens them (zips three deep, within one budget). Each kind,
// name, date and damage is the library's. A stand-in, until the library's own report
// (report.hpp) and download names (download_names.hpp) are built: it asks the readers, the zip
// reader, the kind rule and the lister, tells an image by its name as the page does, and names
// files as the page's names.js does; those two rules go with it.

#include "basic/listing.hpp"
#include "disk_model.hpp"
#include "file_kind.hpp"

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::cli {

enum class NodeType { file, folder, image, zip };

inline constexpr std::size_t no_parent = static_cast<std::size_t>(-1);

struct Node {
    std::size_t parent = no_parent; // the index of the image, zip or folder that holds it
    std::size_t depth = 0; // how many nodes hold it
    NodeType type = NodeType::file;
    // Its own name, as the Unicode form spells a disk's names and as a zip stores its members':
    // one part, or for a member of a zip its folders in the zip, then its name.
    std::vector<std::string> parts;
    std::span<const unsigned char> bytes; // a file's bytes as read; an image's or a zip's own bytes
    std::string modified; // "1993-05-17 14:02", or ""
    std::string damage; // what is wrong with it though it was read; "" when whole
    std::string error; // an image or a zip that could not be read: why; "" when read
    std::string container; // an image: "ATR", "XFD" or "DCM"
    std::string file_system; // an image's
    std::string density; // an image's
    Kind kind{FileKind::data, ""}; // a file's
    // On a DOS 2 disk: a banner's line, or what a write that never finished left, rather than a file.
    EntryRole role = EntryRole::file_or_folder;
};

struct Report {
    std::vector<Node> nodes; // the input first, then the rest in tree order
    // What the nodes' bytes are views of.
    std::vector<std::vector<unsigned char>> held_bytes;
    std::vector<DiskImage> held_images;
};

// The report of an input named name (its path's last part tells a zip, as the page tells one).
Report report_of(std::string_view name, std::vector<unsigned char> bytes);

// The node's path inside its input, its parts and its holders' joined by '/'; the input's own
// name is left out.
std::string path_in_input(const Report& report, std::size_t index);

// One folder's names for the files written into it, each part made safe to write on any system
// and none alike to another when case is ignored: the page's rule for its downloads, until the
// library gives it.
class NamePlace {
public:
    // name made safe, or when that is taken, the same with " (2)", " (3)"... before its extension.
    std::string take(std::string_view name);
    // A folder's name, the same each time that the same name is asked for.
    std::string folder(std::string_view name);

private:
    std::set<std::string> taken_; // lower case
    std::map<std::string, std::string> folders_; // by the name asked for
};

// The names that a file's converted forms are downloaded as: its whole name and ".txt",
// ".utf8.txt" or ".LST".
std::string converted_name(std::string_view name);
std::string unicode_name(std::string_view name);
std::string listing_name(std::string_view name);

// A SAVEd program's listing as the library gives it, in the dialect asked for.
BasicListing listing_of(const Node& file, BasicDialect asked = BasicDialect::decide);

} // namespace harlune::cli
