// The command line over the images and zips that the readers' tests use: the fuzz targets' seeds
// (cut, crafted, encrypted, nested) and the damaged sample, whose findings check must name, each
// in the messages' form, with exit status 1 where there is any; and over the real disks beside the
// source tree, every file that the library reads extracted with its bytes.

#include "program.hpp"

#include "archive/zip.hpp"
#include "disk/read.hpp"
#include "disk_model.hpp"
#include "text/unicode_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace harlune::cli::test {
namespace {

namespace fs = std::filesystem;

std::string shown(std::string_view atascii)
{
    return to_unicode_line({reinterpret_cast<const unsigned char*>(atascii.data()), atascii.size()});
}

// What the library finds wrong in a file named `where` (its path, for the messages), as
// "WHERE: FINDING" lines.
void findings(const std::string& where, std::string_view name, const Bytes& bytes, ZipBudget& left, std::size_t depth,
    std::set<std::string>& found)
{
    const auto add = [&](const std::string& place, const std::string& finding) {
        if (!finding.empty()) {
            found.insert("harlune-atari: " + place + ": " + finding);
        }
    };
    if (looks_like_zip(name, bytes)) {
        const ZipArchive zip = read_zip(bytes, left, depth);
        left = zip.left;
        add(where, zip.error);
        add(where, zip.damage);
        for (const ZipMember& member : zip.members) {
            const std::string path = zip_name_in_utf8(member.path, member.utf8);
            if (!member.is_folder && !is_mac_metadata(member.path)) {
                std::string place = where;
                place += ": ";
                place += path;
                add(place, member.damage);
                findings(place, path, member.bytes, left, depth + 1, found);
            }
        }
        return;
    }
    if (!name.ends_with(".atr") && !name.ends_with(".xfd") && !name.ends_with(".dcm") && !name.ends_with(".ATR")) {
        return;
    }
    const DiskImage image = read_disk_image(bytes);
    add(where, image.error);
    add(where, image.damage);
    for (std::size_t i = 0; i < image.entries.size(); ++i) {
        add(where + ": " + shown(path_of(image.entries, i)), image.entries[i].damage);
    }
}

std::set<std::string> lines_of(const std::string& text)
{
    std::set<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(Readers, CheckNamesWhatTheReadersFind)
{
    std::vector<fs::path> inputs{samples() / "disks/damaged.atr", samples() / "disks/damaged.xfd"};
    for (const char* corpus : {"fuzz/disk_image_corpus", "fuzz/dcm_corpus", "fuzz/zip_corpus"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(HARLUNE_SOURCE_DIR) / corpus)) {
            inputs.push_back(entry.path());
        }
    }
    std::size_t damaged = 0;
    for (const fs::path& input : inputs) {
        std::set<std::string> expected;
        ZipBudget budget;
        findings(input.string(), input.filename().string(), read_bytes(input), budget, 0, expected);
        const Ran checked = run({"check", input.string()});
        EXPECT_EQ(lines_of(checked.err), expected) << input;
        EXPECT_EQ(checked.status, expected.empty() ? 0 : 1) << input;
        EXPECT_EQ(checked.out, "");
        EXPECT_EQ(run({"ls", "--json", input.string()}).status, checked.status) << input;
        damaged += expected.empty() ? 0U : 1U;
    }
    EXPECT_GE(damaged, 6U) << "the seeds hold cut and crafted images and zips";
}

// Each real disk: every file that the library reads is extracted, with its bytes (a banner's
// lines are none), and ls gives a line for each entry and one for the image.
TEST(Readers, RealDisksExtractWhole)
{
    const fs::path disks = fs::path(HARLUNE_CORPUS) / "disks";
    if (!fs::is_directory(disks)) {
        GTEST_SKIP() << "no real disks at " << disks << " (-DHARLUNE_CORPUS=FOLDER names another place)";
    }
    std::size_t read = 0;
    for (const auto& entry : fs::directory_iterator(disks)) {
        if (entry.path().extension() == ".md") {
            continue;
        }
        const std::string input = entry.path().string();
        const DiskImage image = read_disk_image(read_bytes(entry.path()));
        std::multiset<std::string> expected;
        for (const DiskEntry& file : image.entries) {
            // A banner's line is no file to write.
            if (!file.is_folder && file.role != EntryRole::banner) {
                expected.insert(text_of(file.bytes));
            }
        }
        const Scratch out;
        run({"extract", "-C", out.path().string(), input});
        std::multiset<std::string> written;
        for (const auto& [path, bytes] : files_under(out.path())) {
            written.insert(text_of(bytes));
        }
        EXPECT_TRUE(written == expected) << input << ": " << written.size() << " files written, " << expected.size()
                                         << " read, or their bytes differ";
        const Ran listed = run({"ls", "--json", input});
        EXPECT_EQ(static_cast<std::size_t>(std::count(listed.out.begin(), listed.out.end(), '\n')),
            image.error.empty() ? image.entries.size() + 1 : 1)
            << input;
        read += image.error.empty() ? 1U : 0U;
    }
    EXPECT_GE(read, 10U);
}

} // namespace
} // namespace harlune::cli::test
