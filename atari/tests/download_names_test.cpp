// The names that downloads, zips and extracted files take: each part safe, each form's suffix,
// unique where case is ignored, To Atari's ATASCII named by the DOS names' rule, and a leftover
// entry yielding the plain name to the whole file beside it.

#include "download_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harlune {
namespace {

TEST(DownloadNames, MakesEachPartSafe)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GAME.BAS", "GAME.BAS"},
        {"..", "_"},
        {"", "_"},
        {"           ", "_"},
        {"a:b\\c/d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"bell\x07name\x7F", "bell_name_"},
        {"  TRAILING. . ", "TRAILING"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com7.LST", "_Com7.LST"},
        {"LPT10", "LPT10"},
        {"CONSOLE", "CONSOLE"},
        {"\xE2\x99\xA5 HEART", "\xE2\x99\xA5 HEART"},
        {"{INV}   BIBO-{/INV}.LST", "BIBO-.LST"},
        {"HI{INV}SCORE{/INV}", "HISCORE"},
        {"{INV}{/INV}", "_"},
        {"{INVERT}.{CLEAR}", "{INVERT}.{CLEAR}"},
    };
    for (const auto& [part, safe] : cases) {
        EXPECT_EQ(safe_part(part), safe) << part;
    }
}

TEST(DownloadNames, GivesEachFormItsSuffixAndNoTwoNamesAlike)
{
    NamePlace place;
    const std::vector<std::pair<WantedName, std::string>> cases = {
        {{"GAME.BAS", Written::as_it_is}, "GAME.BAS"},
        {{"GAME.BAS", Written::listing}, "GAME.BAS.LST"},
        {{"GAME.BAS", Written::converted}, "GAME.BAS.txt"},
        {{"GAME.BAS", Written::unicode}, "GAME.BAS.utf8.txt"},
        {{"game.bas", Written::as_it_is}, "game (2).bas"},
        {{"GAME.BAS", Written::as_it_is}, "GAME (3).BAS"},
        {{"GAME.BAS", Written::unicode}, "GAME.BAS (2).utf8.txt"},
        {{"Game (2).bas", Written::as_it_is}, "Game (2) (2).bas"},
        {{"\xC3\x89T\xC3\x89.TXT", Written::as_it_is}, "\xC3\x89T\xC3\x89.TXT"},
        {{"\xC3\xA9t\xC3\xA9.txt", Written::as_it_is}, "\xC3\xA9t\xC3\xA9 (2).txt"},
        {{".profile", Written::as_it_is}, ".profile"},
        {{".PROFILE", Written::as_it_is}, ".PROFILE (2)"},
        {{"README", Written::as_it_is}, "README"},
        {{"readme.txt", Written::atascii}, "README.LST"},
        {{"README.md", Written::atascii}, "README1.LST"},
        {{"1942.txt", Written::atascii}, "F1942.LST"},
        {{"my game.txt", Written::atascii}, "MYGAME.LST"},
        {{"GAME.LST.utf8.txt", Written::atascii}, "GAME.LST"},
    };
    for (const auto& [wanted, name] : cases) {
        EXPECT_EQ(take_names(place, {&wanted, 1}), std::vector<std::string>{name}) << wanted.name;
    }
    // A PC file of the ATASCII's name is a copy too, ignoring case.
    const WantedName listed{"readme.lst", Written::as_it_is};
    EXPECT_EQ(take_names(place, {&listed, 1}), std::vector<std::string>{"readme (2).lst"});
}

// On five real disks an interrupted write left an empty, damaged entry beside the whole file.
TEST(DownloadNames, LeavesThePlainNameToTheWholeFile)
{
    NamePlace place;
    const std::vector<WantedName> wanted = {{"GAME.BAS", Written::as_it_is, true}, {"GAME.BAS", Written::as_it_is},
        {"GAME.BAS", Written::converted, true}, {"GAME.BAS", Written::converted}};
    EXPECT_EQ(take_names(place, wanted),
        (std::vector<std::string>{"GAME (2).BAS", "GAME.BAS", "GAME.BAS (2).txt", "GAME.BAS.txt"}));
}

TEST(DownloadNames, GivesPathsThatLeadNowhereElseAndKeepFoldersTogether)
{
    const std::vector<std::pair<WantedPath, std::string>> cases = {
        {{{"..", ".."}, {"passwd"}}, "_/_/passwd"},
        {{{"/"}, {"root.txt"}}, "_ (2)/root.txt"},
        {{{"C:\\WINDOWS"}, {"a:b.txt"}}, "C__WINDOWS/a_b.txt"},
        {{{"DISK"}, {"SAME.TXT", Written::converted}}, "DISK/SAME.TXT.txt"},
        {{{"DISK"}, {"SAME.TXT", Written::converted}}, "DISK/SAME.TXT (2).txt"},
        {{{"disk"}, {"OTHER.TXT"}}, "disk (2)/OTHER.TXT"},
        {{{}, {"DISK"}}, "DISK (3)"},
        {{{"DISK", "DISK"}, {"IN.TXT"}}, "DISK/DISK/IN.TXT"},
        {{{"DISK"}, {"DISK"}}, "DISK/DISK (2)"},
        {{{"DISK"}, {"LEFT.TXT", Written::as_it_is, true}}, "DISK/LEFT (2).TXT"},
        {{{"DISK"}, {"LEFT.TXT"}}, "DISK/LEFT.TXT"},
    };
    std::vector<WantedPath> wanted;
    wanted.reserve(cases.size());
    for (const auto& [path, name] : cases) {
        wanted.push_back(path);
    }
    const std::vector<std::string> paths = unique_paths(wanted);
    ASSERT_EQ(paths.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(paths[i], cases[i].second) << i;
    }
}

} // namespace
} // namespace harlune
