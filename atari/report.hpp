// One answer for every file that a front end is given: what it is and what it holds, decided here
// once, so that the page and the command line only show it. A loose file gets its kind, and for a
// SAVEd program its listing, for a PC's text the form that its mark tells. A disk image (ATR, XFD,
// DCM) gets what holds it, its DOS and density, its refusal or damage, whether files can be added
// to it, and every folder and file on it, each file answered as a loose one. A zip gets each of
// its members, zips inside it opened three deep within one budget, and its members reported as
// files of their own: an image in a zip is read as an image.
//
// The answer is a list of rows in tree order: whatever holds a row comes before it, and what it
// holds right after it. Each row names the row that holds it, and its own name alone: a path is
// built only when asked for (path_of), so that the answer grows with the entries, however deep
// their folders.

#pragma once

#include "basic/listing.hpp"
#include "disk_model.hpp"
#include "file_kind.hpp"
#include "text/pc_text.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune {

// A loose file's answer reads no more than this of it: the kind its first kind_prefix bytes, the
// mark of a PC's text its first MiB. A front end may give a large loose file only this much.
inline constexpr std::size_t answer_prefix = std::size_t{1} << 20U;

struct FileAnswer {
    FileKind kind = FileKind::data;
    std::string detail; // a short phrase to show beside the kind: "UTF-8 text", "LF line ends", "Atari BASIC"
    // For a kind that is not converted unasked, what the person can do with it, in a sentence or
    // two; "" for ATASCII text and for a SAVEd program that was listed.
    std::string advice;
    // A SAVEd program's listing as its tokens call for, with why, the dialects that it may be
    // listed as, and its problems; its listing is empty where none could be made (BASIC A+). None
    // for the other kinds.
    std::optional<BasicListing> listing;
    MarkTells mark = MarkTells::plain; // for a PC's text (kind pc); plain for every other kind
};

// The answer for a file's bytes, as a disk or a zip holds it: its name plays no part.
FileAnswer answer_file(std::span<const unsigned char> bytes);

enum class RowType : unsigned char {
    file,
    folder, // on a disk, or a zip's folder
    image, // a disk image: its folders and files are the rows after it
    zip, // its members are the rows after it
};

inline constexpr std::array<Named<RowType>, 4> row_types = {{
    {RowType::file, "file", "file"},
    {RowType::folder, "folder", "folder"},
    {RowType::image, "image", "disk image"},
    {RowType::zip, "zip", "zip"},
}};
constexpr const auto& table_of(RowType /*unused*/) noexcept
{
    return row_types;
}

// The row that holds a row at the top.
inline constexpr std::size_t no_row = static_cast<std::size_t>(-1);

struct ImageAnswer {
    Container container = Container::none;
    FileSystem file_system = FileSystem::none;
    Density density = Density::none;
    std::string density_shown; // "single density", or for another density "1440 sectors of 256 bytes"
    ImageError error = ImageError::none;
    std::string why; // the reader's words for the error, in one line; "" when it was read
    std::string damage; // what is wrong with the image as a whole, though it was read; "" when nothing is
    // Why files cannot be added to it, in one sentence that says what to do instead; "" when they can.
    std::string cannot_add;
    // Where they can but sectors that the VTOC calls free hold data: a sentence to show first; else "".
    std::string add_warning;
    std::size_t files = 0; // how many files it holds, not counting folders
};

struct ZipAnswer {
    std::string error; // why it was not opened, in one line; "" when it was
    std::string damage; // what is wrong with it as a whole, though its members were read
    std::size_t left_out = 0; // the metadata that macOS adds (__MACOSX/, ._NAME), not listed
    std::string note; // one sentence on what was left out, where anything was; else ""
};

struct ReportRow {
    RowType type = RowType::file;
    std::size_t parent = no_row; // the row of the folder, image or zip that holds it
    std::size_t depth = 0; // 0 at the top, one more for each row that holds it
    // Its own name as a person reads it: a disk's ATASCII names in the Unicode form on one line
    // ("(no name)" for blanks), a zip's and the file's own as given, in UTF-8, which may hold any
    // control character: a front end writes those as it shows them.
    std::string name;
    std::string modified; // "1994-06-06 15:46" where the disk or zip keeps it; else ""
    // A file's bytes, as far as they could be read; an image's or a zip's whole, for one in a zip. A view of
    // the report's own storage or of the bytes that it was given: good while both are.
    std::span<const unsigned char> bytes;
    std::string damage; // what is wrong with it, in plain words; "" when it is whole
    // On a disk, a banner's line or what an unfinished write left, which hold no file to copy; the
    // latter yields its name to the whole file of the same name (download_names.hpp).
    EntryRole role = EntryRole::file_or_folder;
    FileAnswer file; // for a file
    std::size_t answer = 0; // for an image its place in Report::images, for a zip in Report::zips
};

struct Report {
    std::vector<ReportRow> rows; // the file given is the first
    std::vector<ImageAnswer> images;
    std::vector<ZipAnswer> zips;
    // What the rows' bytes are views of.
    std::vector<DiskImage> disks;
    std::vector<std::vector<unsigned char>> unpacked;
};

// Whether the report reads a file whole, by its name and first bytes: a zip (looks_like_zip), a
// disk image (an ATR's signature, a DCM's first pass, or a name ending .atr, .xfd or .dcm); else
// answer_prefix bytes of it are enough.
bool read_whole(std::string_view name, std::span<const unsigned char> first);

// Everything about one file given by its name (the last part is shown) and its bytes: whole where
// read_whole says so. A file named as a disk image is read as one, so that an image that cannot
// be read says why instead of being taken for text; a would-be DCM archive that decodes nothing
// is answered as the file it is. Whatever the bytes, it reads only inside them and ends.
Report report_file(std::string_view name, std::span<const unsigned char> bytes);

// The names of the rows that hold the row, below the row `above` (or from the top), and its own:
// {"GAMES.ATR", "DOCS", "READ.ME"}. Takes time in the path's length alone.
std::vector<std::string> path_parts(const Report& report, std::size_t row, std::size_t above = no_row);

} // namespace harlune
