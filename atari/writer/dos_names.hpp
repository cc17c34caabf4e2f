// The names that files take on a DOS 2-family disk: up to eight letters and digits, the first a
// letter, and an extension of up to three, upper case, each unique in its directory.

#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harlune {

// Whether DOS takes name as it is: "GAME.BAS", "README", not "game.bas" nor "1942.BAS".
bool is_dos_name(std::string_view name);

// The DOS name proposed for each wanted name (a PC file's name; only the last part of a path
// counts), unique among the others and among the names already taken, so that every renaming can
// be shown before a disk is made: "my game.bas" becomes "MYGAME.BAS", a second "GAME.BAS" "GAME1.BAS".
std::vector<std::string> dos_names(std::span<const std::string> wanted, std::span<const std::string> taken);

} // namespace harlune
