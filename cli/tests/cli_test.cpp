// harlune-atari as a user runs it: each subcommand's main path on the sample disks and programs,
// and its edges: the command line, names that must be made safe, existing files and links, a
// full disk, and an image replaced in place that must stay whole whatever fails.

#include "program.hpp"

#include "basic/listing.hpp"
#include "disk/read.hpp"
#include "disk_model.hpp"
#include "text/pc_text.hpp"
#include "writer/disk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numeric>

#include <sys/mount.h>

namespace harlune::cli::test {
namespace {

namespace fs = std::filesystem;

std::string disk(const std::string& name)
{
    return (samples() / "disks" / name).string();
}

std::string program_file(const std::string& name)
{
    return (samples() / "programs" / name).string();
}

std::size_t lines_in(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// What harlune makes of ATASCII text.
Bytes converted(Bytes text)
{
    std::replace(text.begin(), text.end(), static_cast<unsigned char>(155), static_cast<unsigned char>('\n'));
    std::replace(text.begin(), text.end(), static_cast<unsigned char>(127), static_cast<unsigned char>('\t'));
    return text;
}

// Every file whose name starts with a dot: a temporary left behind.
std::vector<std::string> temporaries(const fs::path& folder)
{
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".")) {
            left.push_back(entry.path().string());
        }
    }
    return left;
}

TEST(CommandLine, HelpVersionAndWrongLines)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out_has;
        std::string err_has;
    };
    const std::vector<Case> cases{
        {{"--help"}, 0, "usage: harlune-atari COMMAND", ""},
        {{"--version"}, 0, "harlune-atari " HARLUNE_VERSION "\n", ""},
        {{"extract", "--help"}, 0, "usage: harlune-atari extract [-C DIR]", ""},
        {{"to-atari", "--help"}, 0, "--form unicode|plain", ""},
        {{"help", "extract"}, 0, "usage: harlune-atari extract [-C DIR]", ""},
        {{"ls", "-h"}, 0, "usage: harlune-atari ls [--json] INPUT...\n", ""},
        {{"help", "frobnicate"}, 2, "", "harlune-atari: no command frobnicate\n"},
        {{}, 2, "", "harlune-atari: no command given\nusage: "},
        {{"frobnicate"}, 2, "", "harlune-atari: no command frobnicate\n"},
        {{"ls", "--long", "x.atr"}, 2, "",
            "harlune-atari: ls: unknown option --long\nusage: harlune-atari ls [--json] INPUT..."},
        {{"ls"}, 2, "", "harlune-atari: ls: too few arguments\n"},
        {{"cat", "a", "b", "c"}, 2, "", "harlune-atari: cat: too many arguments\n"},
        {{"extract", "-C"}, 2, "", "harlune-atari: extract: -C needs a value\n"},
        {{"list", "--dialect", "cobol"}, 2, "", "harlune-atari: list: no dialect cobol"},
        {{"make", "--format", "dos3", "-o", "x.atr", "y"}, 2, "", "harlune-atari: make: no format dos3"},
        {{"make", "-o", "x.atr", "--form", "plain", "y"}, 2, "",
            "harlune-atari: make: --form says how --text reads a text: give both\n"},
        {{"add", "--form", "unicode", "x.atr", "y"}, 2, "",
            "harlune-atari: add: --form says how --text reads a text: give both\n"},
    };
    for (const Case& each : cases) {
        const Ran ran = run(each.arguments);
        const std::string line = each.arguments.empty() ? "(none)" : each.arguments.front();
        EXPECT_EQ(ran.status, each.status) << line << ": " << ran.err;
        EXPECT_NE(ran.out.find(each.out_has), std::string::npos) << line << ": " << ran.out;
        EXPECT_NE(ran.err.find(each.err_has), std::string::npos) << line << ": " << ran.err;
        if (each.status == 2) {
            EXPECT_EQ(lines_in(ran.err), 2U) << ran.err;
        }
    }
}

// Every sample disk: ls --json gives a line for the image and each entry, and extract writes every
// file that the sample holds, with its bytes, at its path.
TEST(Samples, LsAndExtractGiveEveryFile)
{
    std::size_t disks = 0;
    for (const auto& entry : fs::directory_iterator(samples() / "disks")) {
        if (!entry.is_directory()) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        const auto expected = files_under(entry.path());
        const std::string image = fs::exists(disk(name + ".atr")) ? disk(name + ".atr") : disk(name + ".dcm");
        const Scratch out;
        const Ran extracted = run({"extract", "-C", out.path().string(), image});
        const bool damaged = name == "damaged";
        EXPECT_EQ(extracted.status, damaged ? 1 : 0) << name << ": " << extracted.err;
        EXPECT_EQ(files_under(out.path() / fs::path(image).filename()), expected) << name;
        const Ran listed = run({"ls", "--json", image});
        EXPECT_EQ(listed.status, damaged ? 1 : 0) << name;
        for (const auto& [path, bytes] : expected) {
            EXPECT_NE(listed.out.find("\"path\":\"" + path + "\",\"depth\":"), std::string::npos)
                << name << ": " << path;
            EXPECT_NE(listed.out.find("\"size\":" + std::to_string(bytes.size())), std::string::npos) << path;
        }
        ++disks;
    }
    EXPECT_GE(disks, 9U);
}

TEST(Samples, LsShowsEachEntryOnItsOwnLine)
{
    const Ran ran = run({"ls", disk("mydos.atr")});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out.substr(0, ran.out.find('\n')), disk("mydos.atr") + ":");
    EXPECT_NE(ran.out.find("\n    ATR, MyDOS, double density\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("folder         -                    GAMES/OLD/\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("text         562                    GAMES/OLD/OLD.LST\n"), std::string::npos) << ran.out;
}

// ls says on standard error what check says, so that a damaged entry is never passed over in
// silence with exit status 1.
TEST(Samples, LsSaysTheDamageAsCheckDoes)
{
    const DiskImage image = read_disk_image(read_bytes(disk("damaged.atr")));
    std::string said = image.damage.empty() ? "" : "harlune-atari: " + disk("damaged.atr") + ": " + image.damage + "\n";
    for (std::size_t i = 0; i < image.entries.size(); ++i) {
        if (!image.entries[i].damage.empty()) {
            said += "harlune-atari: " + disk("damaged.atr") + ": " + path_of(image.entries, i) + ": "
                + image.entries[i].damage + "\n";
        }
    }
    ASSERT_FALSE(said.empty()) << "the damaged sample has no damaged entry";
    for (const std::string command : {"ls", "check"}) {
        const Ran ran = run({command, disk("damaged.atr")});
        EXPECT_EQ(ran.status, 1) << command;
        EXPECT_EQ(ran.err, said) << command;
    }
}

TEST(Samples, CatGivesOneFile)
{
    const Ran ran = run({"cat", disk("mydos.atr"), "GAMES/OLD/OLD.LST"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, text_of(read_bytes(samples() / "disks/mydos/GAMES/OLD/OLD.LST")));
    const Ran missing = run({"cat", disk("mydos.atr"), "GAMES/NONE.LST"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
        "harlune-atari: " + disk("mydos.atr") + ": no file GAMES/NONE.LST (harlune-atari ls names them)\n");
}

// In a zip, an image or a zip is a member like any other, given as it is; a folder is no file, and
// is said to be none.
TEST(Samples, CatGivesAnImageOrAZipInAZipAndRefusesAFolder)
{
    const Scratch work;
    const Bytes image = read_bytes(disk("dos20s.atr"));
    const Bytes inner = stored_zip({{"a.txt", bytes_of("a\n")}});
    write_bytes(work / "z.zip", stored_zip({{"GAME.ATR", image}, {"inner.zip", inner}, {"DOCS/", {}}}));
    struct Case {
        std::string input, path;
        int status;
        Bytes out;
        std::string err;
    };
    const std::string folder = ": a folder, not a file: harlune-atari extract writes the files in it\n";
    const std::vector<Case> cases{
        {work / "z.zip", "GAME.ATR", 0, image, ""},
        {work / "z.zip", "inner.zip", 0, inner, ""},
        {work / "z.zip", "inner.zip/a.txt", 0, bytes_of("a\n"), ""},
        {work / "z.zip", "GAME.ATR/ONE.LST", 0, read_bytes(samples() / "disks/dos20s/ONE.LST"), ""},
        {work / "z.zip", "DOCS", 1, {}, "harlune-atari: " + work / "z.zip" + ": DOCS" + folder},
        {disk("mydos.atr"), "GAMES/OLD", 1, {}, "harlune-atari: " + disk("mydos.atr") + ": GAMES/OLD" + folder},
    };
    for (const Case& each : cases) {
        const Ran ran = run({"cat", each.input, each.path});
        EXPECT_EQ(ran.status, each.status) << each.path << ": " << ran.err;
        EXPECT_EQ(ran.out, text_of(each.out)) << each.path;
        EXPECT_EQ(ran.err, each.err) << each.path;
    }
}

// The converted forms beside each file, named as the page names its downloads.
TEST(Samples, ExtractWritesTheFormsAskedFor)
{
    const Scratch out;
    const Ran ran = run({"extract", "-C", out.path().string(), "--text", "--unicode", "--list", disk("basic.atr")});
    EXPECT_EQ(ran.status, 0) << ran.err;
    const fs::path folder = out.path() / "basic.atr";
    const Bytes listing = read_bytes(samples() / "programs/HELLO.LST");
    EXPECT_EQ(read_bytes(folder / "HELLO.BAS.LST"), listing);
    EXPECT_EQ(read_bytes(folder / "HELLO.BAS.txt"), converted(listing));
    EXPECT_TRUE(text_of(read_bytes(folder / "HELLO.BAS.utf8.txt")).starts_with("{ATASCII}\n"));
    EXPECT_EQ(read_bytes(folder / "HELLO.LST.txt"), converted(read_bytes(samples() / "disks/basic/HELLO.LST")));
    EXPECT_FALSE(fs::exists(folder / "HELLO.LST.LST"));
    EXPECT_TRUE(temporaries(out.path()).empty());
}

TEST(Samples, ListTheUnicodeFormAndToAtari)
{
    const Ran listed = run({"list", program_file("TURBO.BAS")});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, text_of(read_bytes(program_file("TURBO.LST"))));
    EXPECT_TRUE(listed.err.starts_with("harlune-atari: " + program_file("TURBO.BAS") + ": Turbo-BASIC XL: "))
        << listed.err;
    // As a filter, and as the dialect asked for.
    const Ran asked = run({"list", "--dialect", "atari"}, {.input = text_of(read_bytes(program_file("HELLO.BAS")))});
    EXPECT_EQ(asked.out, text_of(read_bytes(program_file("HELLO.LST"))));
    EXPECT_TRUE(asked.err.starts_with("harlune-atari: standard input: Atari BASIC: ")) << asked.err;

    std::string every_byte(256, '\0');
    std::iota(every_byte.begin(), every_byte.end(), '\0');
    const Ran unicode = run({"to-unicode"}, {.input = every_byte});
    EXPECT_EQ(unicode.status, 0);
    EXPECT_TRUE(unicode.out.starts_with("{ATASCII}\n"));
    // "-" is standard input, as FILE; and the bytes come back as they were, their first line of 155
    // not said to be too long for the editor: a line's length is no concern of theirs.
    const Ran back = run({"from-unicode", "-"}, {.input = unicode.out});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, every_byte);
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(run({"to-unicode"}, {.input = back.out}).out, unicode.out);

    // No mark, and braces that the two forms read differently: refused until --form says which.
    const std::string text = "10 PRINT \"{CLEAR}\"\n";
    const Ran unknown = run({"to-atari"}, {.input = text});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("give --form unicode or --form plain"), std::string::npos) << unknown.err;
    EXPECT_EQ(run({"to-atari", "--form", "plain"}, {.input = text}).out, "10 PRINT \"{CLEAR}\"\x9b");
    EXPECT_EQ(run({"to-atari", "--form", "unicode"}, {.input = text}).out, "10 PRINT \"\x7d\"\x9b");

    // A line too long for the Atari's editor is said by its line alone, in the library's words.
    const std::string long_line(130, 'x');
    const AtasciiText library = to_atascii(bytes_of(long_line), TextForm::plain);
    ASSERT_EQ(library.problems.size(), 1U);
    const Ran too_long = run({"to-atari", "--form", "plain"}, {.input = long_line + "\n"});
    EXPECT_EQ(too_long.status, 0);
    EXPECT_EQ(too_long.out, long_line + "\x9b");
    EXPECT_EQ(too_long.err, "harlune-atari: standard input: 1: " + library.problems[0].text + "\n");
}

// list refuses what is plainly no SAVEd program, saying what it is, where it listed nothing and
// named the problems of a header that is not there.
TEST(Samples, ListSaysWhatIsNoProgram)
{
    const auto said = [](const std::string& file, const std::string& what) {
        return "harlune-atari: " + file + ": not a SAVEd BASIC program but " + what + "\n";
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {program_file("HELLO.LST"),
            said(program_file("HELLO.LST"), "Atari text, a listing maybe: harlune converts it")},
        {disk("dos20s.atr"),
            said(disk("dos20s.atr"), "a disk image: harlune-atari ls names its files, and cat gives one")},
        {(samples() / "disks/dos20s/GAME.COM").string(),
            said((samples() / "disks/dos20s/GAME.COM").string(), "a machine-language program (a binary load file)")},
    };
    for (const auto& [file, err] : cases) {
        const Ran ran = run({"list", file});
        EXPECT_EQ(ran.status, 1) << file;
        EXPECT_EQ(ran.out, "") << file;
        EXPECT_EQ(ran.err, err);
    }
    // Too short to be one: not listed, and its header's problem says why, rather than a dialect's
    // reason for no keyword at all.
    const Bytes cut{0, 0, 0};
    const BasicListing listed = list_basic_program(cut);
    ASSERT_EQ(listed.problems.size(), 1U);
    const Ran ran = run({"list"}, {.input = text_of(cut)});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
        "harlune-atari: standard input: not listed: nothing of it could be listed, for the problems below\n"
        "harlune-atari: standard input: header: "
            + listed.problems[0].text + "\n");
}

TEST(Samples, MakeAndAdd)
{
    const Scratch work;
    write_bytes(work / "notes.txt", bytes_of("first line\nsecond line\n"));
    const Ran made = run({"make", "-o", work / "new.atr", "--text", work / "notes.txt", program_file("HELLO.BAS")});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "harlune-atari: notes.txt: written as NOTES.TXT\n");
    const DiskImage image = read_disk_image(read_bytes(work / "new.atr"));
    ASSERT_EQ(image.entries.size(), 2U) << image.error;
    EXPECT_EQ(image.entries[0].name, "NOTES.TXT");
    EXPECT_EQ(text_of(image.entries[0].bytes), "first line\x9bsecond line\x9b");
    EXPECT_EQ(image.entries[1].bytes, read_bytes(program_file("HELLO.BAS")));

    // NEW is never replaced; files that do not fit are refused before anything is written.
    const Ran again = run({"make", "-o", work / "new.atr", work / "notes.txt"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(
        again.err, "harlune-atari: " + work / "new.atr" + ": there is a file of that name already: give a new one\n");
    // Its DOS name, BIG.DAT, is not said: nothing was written under it.
    write_bytes(work / "big.dat", Bytes(200000, 1));
    const Ran big = run({"make", "-o", work / "big.atr", work / "big.dat"});
    EXPECT_EQ(big.status, 1);
    const FileToWrite file{"BIG.DAT", read_bytes(work / "big.dat")};
    EXPECT_EQ(big.err,
        "harlune-atari: " + work / "big.atr" + ": " + make_disk({&file, 1}, DiskLayout::dos2, DiskContainer::atr).error
            + "\n");
    EXPECT_FALSE(fs::exists(work / "big.atr"));

    // Added in place, and into a copy that leaves the image as it was.
    const Bytes before = read_bytes(work / "new.atr");
    const Ran copied = run({"add", "-o", work / "copy.atr", work / "new.atr", program_file("TURBO.BAS")});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(read_bytes(work / "new.atr"), before);
    EXPECT_EQ(read_disk_image(read_bytes(work / "copy.atr")).entries.size(), 3U);
    const Ran added = run({"add", work / "new.atr", program_file("TURBO.BAS")});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(read_bytes(work / "new.atr"), read_bytes(work / "copy.atr"));
    // Into a copy that is there already: refused, and the new file's name, NOTES1.TXT beside the
    // disk's NOTES.TXT, is not said.
    const Ran existing = run({"add", "-o", work / "copy.atr", work / "new.atr", work / "notes.txt"});
    EXPECT_EQ(existing.status, 1);
    EXPECT_EQ(existing.err,
        "harlune-atari: " + work / "copy.atr" + ": there is a file of that name already: give a new one\n");
    const Ran numbered = run({"add", "-o", work / "numbered.atr", work / "new.atr", work / "notes.txt"});
    EXPECT_EQ(numbered.status, 0);
    EXPECT_EQ(numbered.err, "harlune-atari: notes.txt: written as NOTES1.TXT\n");
    EXPECT_TRUE(temporaries(work.path()).empty());

    // Refused as the page refuses, with the writer's reason.
    const Bytes sparta = read_bytes(disk("spartados.atr"));
    const FileToWrite turbo{"TURBO.BAS", read_bytes(program_file("TURBO.BAS"))};
    const Ran refused = run({"add", disk("spartados.atr"), program_file("TURBO.BAS")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(
        refused.err, "harlune-atari: " + disk("spartados.atr") + ": " + add_files(sparta, {&turbo, 1}).error + "\n");
    EXPECT_EQ(read_bytes(disk("spartados.atr")), sparta);
}

// One bad input among many is named, and the rest go through.
TEST(Inputs, OneBadAmongMany)
{
    const Scratch work;
    write_bytes(work / "cut.atr", Bytes{0x96, 0x02, 0x80});
    const Ran ran = run({"ls", disk("dos20s.atr"), work / "missing.atr", work / "cut.atr", disk("dos25.atr")});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.out.find(disk("dos20s.atr") + ":\n"), std::string::npos);
    EXPECT_NE(ran.out.find(disk("dos25.atr") + ":\n"), std::string::npos);
    EXPECT_NE(
        ran.err.find("harlune-atari: " + work / "missing.atr" + ": No such file or directory\n"), std::string::npos)
        << ran.err;
    EXPECT_NE(ran.err.find("harlune-atari: " + work / "cut.atr" + ": "
                  + read_disk_image(read_bytes(work / "cut.atr")).error + "\n"),
        std::string::npos)
        << ran.err;
    EXPECT_EQ(lines_in(ran.err), 2U) << ran.err;
    // With --json, each input has its line, the one that could not be opened too.
    const Ran json = run({"ls", "--json", work / "missing.atr", disk("dos20s.atr")});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out.substr(0, json.out.find('\n') + 1),
        "{\"input\":\"" + work / "missing.atr"
            + "\",\"path\":\"\",\"depth\":0,\"type\":\"unread\",\"error\":\"No such file or "
              "directory\",\"damage\":\"\"}\n");
    EXPECT_NE(json.out.find("{\"input\":\"" + disk("dos20s.atr") + "\",\"path\":\"\""), std::string::npos);
}

// Names that would lead out of DIR, that a system refuses, or that differ only in case, in a zip
// and on a disk: every file lands inside DIR, each under a name of its own.
TEST(Names, MadeSafe)
{
    const std::vector<std::string> names{"../escape.txt", "/absolute.txt", "a\\b.txt", "C:drive.txt", "CON", "con.txt",
        "bell\x07.txt", "Case.txt", "case.txt", "deep/../../up.txt", "nul/x.txt", "trailing. "};
    std::vector<std::pair<std::string, Bytes>> members;
    for (std::size_t i = 0; i < names.size(); ++i) {
        members.emplace_back(names[i], Bytes(i + 1, static_cast<unsigned char>('a' + i)));
    }
    const Scratch work;
    write_bytes(work / "in/names.zip", stored_zip(members));
    // On a disk: the sample's live directory entries (slot 2 is a deleted one) renamed, byte for
    // byte as DOS stores them.
    Bytes image = read_bytes(disk("dos20s.atr"));
    const std::size_t directory = 16 + (361 - 1) * 128;
    const std::vector<std::pair<std::size_t, std::string>> stored{
        {0, "..         "}, {1, "/ETC    PWD"}, {3, "CON        "}, {4, "A\\B     C:D"}, {5, "one     lst"}};
    for (const auto& [slot, name] : stored) {
        std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(directory + 16 * slot + 5));
    }
    write_bytes(work / "in/names.atr", image);
    const Ran ran = run({"extract", "-C", work / "out", work / "in/names.zip", work / "in/names.atr"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(files_under(work.path()).size(), 2 + members.size() + stored.size()) << "a file outside out/ or one lost";
    const auto zip_files = files_under(work.path() / "out/names.zip");
    EXPECT_EQ(zip_files.size(), members.size());
    std::vector<std::string> lowered;
    for (const auto& [path, bytes] : zip_files) {
        EXPECT_EQ(path.find(".."), std::string::npos) << path;
        EXPECT_EQ(path.find_first_of("\\:\x07"), std::string::npos) << path;
        std::string lower = path;
        std::transform(lower.begin(), lower.end(), lower.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        lowered.push_back(lower);
        EXPECT_FALSE(lower == "con" || lower.starts_with("con.") || lower.starts_with("nul/")) << path;
    }
    std::sort(lowered.begin(), lowered.end());
    EXPECT_EQ(std::adjacent_find(lowered.begin(), lowered.end()), lowered.end()) << "two names alike but for case";
    EXPECT_EQ(files_under(work.path() / "out/names.atr").size(), image.empty() ? 0 : 5U);
    EXPECT_TRUE(fs::exists(work.path() / "out/names.atr/_CON"));
}

TEST(Names, JsonAndLinesEscapeEveryName)
{
    const Scratch work;
    write_bytes(
        work / "odd.zip", stored_zip({{"quote\".txt", bytes_of("q")}, {"line\nfeed\\tab\t.txt", bytes_of("l")}}));
    const Ran json = run({"ls", "--json", work / "odd.zip"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"path\":\"quote\\\".txt\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"path\":\"line\\nfeed\\\\tab\\t.txt\""), std::string::npos) << json.out;
    EXPECT_EQ(lines_in(json.out), 3U);
    const Ran human = run({"ls", work / "odd.zip"});
    EXPECT_NE(human.out.find("line\\nfeed\\tab\\t.txt\n"), std::string::npos) << human.out;
    EXPECT_EQ(lines_in(human.out), 4U) << human.out;
}

TEST(Existing, KeptUnlessForced)
{
    const Scratch out;
    ASSERT_EQ(run({"extract", "-C", out.path().string(), disk("dos20s.atr")}).status, 0);
    const fs::path one = out.path() / "dos20s.atr/ONE.LST";
    write_bytes(one, bytes_of("changed"));
    const Ran kept = run({"extract", "-C", out.path().string(), disk("dos20s.atr")});
    EXPECT_EQ(kept.status, 1);
    // One line for the input, however many of its files are there.
    const std::string start
        = "harlune-atari: " + disk("dos20s.atr") + ": " + (out.path() / "dos20s.atr").string() + "/";
    const std::string end = " and " + std::to_string(files_under(out.path() / "dos20s.atr").size() - 1)
        + " other files exist; --force replaces them\n";
    EXPECT_TRUE(kept.err.starts_with(start) && kept.err.ends_with(end) && lines_in(kept.err) == 1) << kept.err;
    EXPECT_EQ(read_bytes(one), bytes_of("changed"));
    const Ran forced = run({"extract", "-C", out.path().string(), "--force", disk("dos20s.atr")});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(read_bytes(one), read_bytes(samples() / "disks/dos20s/ONE.LST"));
    EXPECT_TRUE(temporaries(out.path()).empty());
}

class PosixProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (program_is_windows()) {
            GTEST_SKIP() << "links and injected faults are the POSIX build's";
        }
    }
};

// A link already in DIR is never followed out of it: not as a folder, nor as a file, forced or not.
TEST_F(PosixProgram, LinksAreNotFollowed)
{
    const Scratch work;
    fs::create_directories(work.path() / "outside");
    fs::create_directories(work.path() / "out");
    fs::create_directory_symlink(work.path() / "outside", work.path() / "out/dos20s.atr");
    const Ran folder = run({"extract", "-C", work / "out", disk("dos20s.atr")});
    EXPECT_EQ(folder.status, 1);
    // Said once, of the folder, and not again for each file that it would hold.
    EXPECT_EQ(folder.err,
        "harlune-atari: " + disk("dos20s.atr") + ": " + work / "out/dos20s.atr"
            + ": a link, which is not followed: nothing is written into it\n");
    EXPECT_TRUE(fs::is_empty(work.path() / "outside"));

    fs::remove(work.path() / "out/dos20s.atr");
    fs::create_directories(work.path() / "out/dos20s.atr");
    write_bytes(work.path() / "outside/target", bytes_of("kept"));
    fs::create_symlink(work.path() / "outside/target", work.path() / "out/dos20s.atr/ONE.LST");
    for (const bool force : {false, true}) {
        std::vector<std::string> arguments{"extract", "-C", work / "out", disk("dos20s.atr")};
        if (force) {
            arguments.insert(arguments.begin() + 1, "--force");
        }
        EXPECT_EQ(run(arguments).status, force ? 0 : 1);
        EXPECT_EQ(read_bytes(work.path() / "outside/target"), bytes_of("kept"));
    }
    EXPECT_FALSE(fs::is_symlink(work.path() / "out/dos20s.atr/ONE.LST"));
}

// A file system of 160 KiB, where root may mount one: too small for the large disk's files, and
// for a second copy of an image that add replaces in place.
class SmallDisk : public PosixProgram {
protected:
    void SetUp() override
    {
        PosixProgram::SetUp();
        if (IsSkipped()) {
            return;
        }
        fs::create_directories(work_.path() / "small");
        if (::mount("tmpfs", (work_ / "small").c_str(), "tmpfs", 0, "size=160k") != 0) {
            GTEST_SKIP() << "no small tmpfs could be mounted (" << std::strerror(errno)
                         << "); the injected faults stand in";
        }
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_) {
            ::umount2((work_ / "small").c_str(), MNT_DETACH);
        }
    }
    [[nodiscard]] fs::path small() const { return work_.path() / "small"; }

private:
    Scratch work_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, FullForReal)
{
    const Ran extracted = run({"extract", "-C", (small() / "out").string(), disk("mydos-large.atr")});
    EXPECT_EQ(extracted.status, 1);
    EXPECT_NE(extracted.err.find("HUGE.TXT: No space left on device\n"), std::string::npos) << extracted.err;
    EXPECT_EQ(
        read_bytes(small() / "out/mydos-large.atr/AFTER.LST"), read_bytes(samples() / "disks/mydos-large/AFTER.LST"));
    EXPECT_TRUE(temporaries(small()).empty());
    fs::remove_all(small() / "out");

    fs::copy_file(disk("dos20s.atr"), small() / "game.atr");
    const Ran added = run({"add", (small() / "game.atr").string(), program_file("HELLO.BAS")});
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.err, "harlune-atari: " + (small() / "game.atr").string() + ": No space left on device\n");
    EXPECT_EQ(read_bytes(small() / "game.atr"), read_bytes(disk("dos20s.atr")));
    EXPECT_EQ(files_under(small()).size(), 1U) << "a temporary was left";
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!faults_can_be_injected()) {
            GTEST_SKIP() << "faults are injected through the fault library into a POSIX program with glibc, or into "
                            "a Windows one through its test variant, harlune-atari_faults.exe, beside it";
        }
    }
};

// A full disk: each file that cannot be written is named, and no temporary is left.
TEST_F(Faults, FullDisk)
{
    const Scratch out;
    const Ran ran
        = run({"extract", "-C", out.path().string(), disk("mydos.atr")}, {.faults = {"HARLUNE_FAULT_WRITE=ENOSPC@2"}});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find(": No space left on device\n"), std::string::npos) << ran.err;
    EXPECT_EQ(lines_in(ran.err), 1U) << ran.err;
    EXPECT_EQ(files_under(out.path()).size(), read_disk_image(read_bytes(disk("mydos.atr"))).entries.size() - 3);
    EXPECT_TRUE(temporaries(out.path()).empty());
}

// In place, a failure after the new image is written and before it is renamed, or while it is
// flushed, or a full disk, leaves the old image whole and no temporary beside it.
TEST_F(Faults, AddInPlaceLeavesTheOldImageWhole)
{
    for (const std::string fault :
        {"HARLUNE_FAULT_RENAME=EIO", "HARLUNE_FAULT_FSYNC=EIO", "HARLUNE_FAULT_WRITE=ENOSPC"}) {
        const Scratch work;
        fs::copy_file(disk("dos20s.atr"), work / "game.atr");
        const Ran ran = run({"add", work / "game.atr", program_file("HELLO.BAS")}, {.faults = {fault}});
        EXPECT_EQ(ran.status, 1) << fault;
        EXPECT_EQ(ran.err.substr(0, ran.err.find(": ", 15) + 2), "harlune-atari: " + work / "game.atr" + ": ")
            << ran.err;
        EXPECT_EQ(read_bytes(work / "game.atr"), read_bytes(disk("dos20s.atr"))) << fault;
        EXPECT_EQ(files_under(work.path()).size(), 1U) << fault << ": a temporary was left";
    }
}

} // namespace
} // namespace harlune::cli::test
