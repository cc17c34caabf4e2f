// The names that the files a front end writes take on a PC: downloads, the paths in a zip, the
// files that the command line extracts. Each part is made safe to write on any system, each
// form of a file has its own suffix, and no two names in one folder are alike even where case
// is ignored. The ATASCII that goes back to the Atari is named by the DOS names' rule
// (dos_names.hpp), so that ENTER "D:NAME.LST" reads it.

#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune {

// What is written of a file, each under its own name.
enum class Written : unsigned char {
    as_it_is, // its bytes: "GAME.BAS"
    converted, // ATASCII converted for a PC: "GAME.LST.txt"
    unicode, // its Unicode form: "GAME.LST.utf8.txt"
    listing, // a SAVEd program's listing, in ATASCII: "GAME.BAS.LST"
    atascii, // a PC's text made ATASCII for the Atari: "README.LST", a DOS name of what is before its first dot
};

// One part of a path as a person recognises it, that names no other place: the marks around
// inverse video ("{INV}", "{/INV}") dropped; the slashes, the colon, Windows' wildcards and quotes
// and the control characters as '_'; blanks at its ends and dots at its end dropped, as Windows
// drops them; Windows' reserved names (CON, NUL, COM1...) after a '_'; nothing left, or only
// dots, as "_".
std::string safe_part(std::string_view part);

// The name of what is written of a file, before it is made safe and unique: "GAME.BAS.txt".
std::string with_suffix(std::string_view name, Written form);

// A name wanted in a folder: a file's own name (as a disk or a PC gives it, in UTF-8) and what of
// it is written. One that yields (a damaged entry, such as one that an interrupted write left
// beside the whole file of its name) is named after all that do not, so that the whole file keeps
// the plain name.
struct WantedName {
    std::string name;
    Written form = Written::as_it_is;
    bool yields = false;
};

// A folder where names must differ, case ignored: the names that it holds (as keys: their
// letters folded to lower case), and for each name the number that its next copy tries first.
struct NamePlace {
    std::set<std::string> taken;
    std::map<std::string, std::size_t> next;
};

// The name of each wanted in the place, each taken there: made safe, and where that is taken,
// numbered " (2)", " (3)"... before its extension; for atascii, a DOS name numbered as
// dos_names numbers one ("README1.LST").
std::vector<std::string> take_names(NamePlace& place, std::span<const WantedName> wanted);

// A file's path wanted in a zip or a folder: the folders' names, then its own.
struct WantedPath {
    std::vector<std::string> folders;
    WantedName file;
};

// Each path, safe and unique part by part, joined by '/': every folder's names differ from one
// another, a folder's from a file's of the same name too, and a folder keeps the name that it was
// first given, so that its files stay together. Takes time in the paths' length.
std::vector<std::string> unique_paths(std::span<const WantedPath> wanted);

} // namespace harlune
