// The tests' sample DOS 2.0S, DOS 2.5 and MyDOS disks and what each must read back (disk_samples.hpp).

#include "disk_samples.hpp"

#include "basic_samples.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace harlune::test {
namespace {

// A BASIC listing of `lines` lines, each ended by ATASCII's end of line (155).
std::vector<unsigned char> listing(std::size_t lines)
{
    std::vector<unsigned char> listed;
    for (std::size_t line = 1; line <= lines; ++line) {
        const std::string row = std::to_string(line * 10) + " PRINT \"LINE " + std::to_string(line) + "\"\x7F:REM TAB";
        listed.insert(listed.end(), row.begin(), row.end());
        listed.push_back(155);
    }
    return listed;
}

// Every byte value, as a binary file has them; `first` leads it (two 0s for SAVEd BASIC, two 255s
// for a binary load file).
std::vector<unsigned char> binary(std::size_t size, unsigned char first)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = i < 2 ? first : static_cast<unsigned char>(i * 7 + i / 256);
    }
    return bytes;
}

struct Builder {
    SampleDisk disk;

    // A file in the writer's directory, which is the expected entry `folder`'s (top_folder at the top).
    void file(std::size_t directory, std::size_t folder, std::string_view name, std::vector<unsigned char> bytes)
    {
        const std::vector<std::size_t> chain = disk.writer.add_file(directory, name, bytes);
        disk.expected.push_back({folder, std::string(name), false, {}, std::move(bytes), {}});
        disk.chains[path_of(disk.expected, disk.expected.size() - 1)] = chain;
    }

    // A folder: the writer's directory for it, and the index of its expected entry.
    std::pair<std::size_t, std::size_t> folder(std::size_t directory, std::size_t folder, std::string_view name)
    {
        disk.expected.push_back({folder, std::string(name), true, {}, {}, {}});
        return {disk.writer.add_folder(directory, name), disk.expected.size() - 1};
    }
};

} // namespace

std::vector<SampleDisk> sample_disks()
{
    std::vector<SampleDisk> disks;

    // Its long listing runs past the directory, in sectors 360-368, which the chain steps over.
    Builder dos20s{{"dos20s", DiskWriter(dos20s_single), "Atari DOS 2 (2.0S or 2.5)", "single density", {}, {}}};
    dos20s.file(top_directory, top_folder, "EMPTY.TXT", {});
    dos20s.file(top_directory, top_folder, "ONE.LST", std::vector<unsigned char>(125, 'A'));
    dos20s.disk.writer.add_deleted(top_directory, "OLD.LST");
    dos20s.file(top_directory, top_folder, "MANY.LST", listing(1500));
    dos20s.file(top_directory, top_folder, "GAME.BAS", binary(700, 0));
    dos20s.file(top_directory, top_folder, "GAME.COM", binary(300, 255));
    disks.push_back(std::move(dos20s.disk));

    // Its large file runs past sector 720, into the sectors that only enhanced density has.
    Builder dos25{{"dos25", DiskWriter(dos25_enhanced), "Atari DOS 2.5", "enhanced density", {}, {}}};
    dos25.file(top_directory, top_folder, "SMALL.LST", listing(3));
    dos25.file(top_directory, top_folder, "LARGE.TXT", binary(900 * 125 - 7, 'T'));
    disks.push_back(std::move(dos25.disk));

    Builder mydos{{"mydos", DiskWriter(mydos_double), "MyDOS", "double density", {}, {}}};
    mydos.file(top_directory, top_folder, "README.TXT", std::vector<unsigned char>(253, 'R'));
    const auto [games, games_entry] = mydos.folder(top_directory, top_folder, "GAMES");
    mydos.file(top_directory, top_folder, "LAST.LST", listing(2));
    mydos.file(games, games_entry, "GAME.LST", listing(200));
    mydos.file(games, games_entry, "EMPTY.DAT", {});
    const auto [old, old_entry] = mydos.folder(games, games_entry, "OLD");
    mydos.file(old, old_entry, "OLD.LST", listing(20));
    disks.push_back(std::move(mydos.disk));

    // Past sector 1023 a link needs 16 bits, and MyDOS gives up the file number for them.
    Builder large{{"mydos-large", DiskWriter(mydos_large), "MyDOS", "1440 sectors of 256 bytes", {}, {}}};
    large.file(top_directory, top_folder, "HUGE.TXT", binary(1100 * 253, 'H'));
    large.file(top_directory, top_folder, "AFTER.LST", listing(30));
    disks.push_back(std::move(large.disk));

    // SAVEd programs, and beside them a listing under the name that LIST "D:HELLO.LST" gives, which
    // the page's listing of HELLO.BAS must not take.
    Builder basic{{"basic", DiskWriter(dos20s_single), "Atari DOS 2 (2.0S or 2.5)", "single density", {}, {}}};
    const std::vector<BasicSample> programs = basic_samples();
    for (const BasicSample& program : programs) {
        basic.file(top_directory, top_folder, program.name + ".BAS", program.saved);
    }
    basic.file(top_directory, top_folder, "HELLO.LST", test::listing(programs.front().listed));
    disks.push_back(std::move(basic.disk));

    // The DOS 2.0S disk with MANY.LST's chain looped back from its third sector to its first: the
    // other files whole.
    SampleDisk damaged = disks.front();
    damaged.name = "damaged";
    const std::vector<std::size_t>& many = damaged.chains.at("MANY.LST");
    damaged.writer.link(many[2], many[0]);
    for (DiskEntry& entry : damaged.expected) {
        if (entry.name == "MANY.LST") {
            entry.damage = "the chain of sectors loops back to sector " + std::to_string(many[0]);
            entry.bytes.resize(3 * 125);
        }
    }
    disks.push_back(std::move(damaged));

    return disks;
}

std::vector<SampleDisk> edge_disks()
{
    std::vector<SampleDisk> disks;

    // MyDOS in single density, told by its folders: one named with eleven blanks, and two of one
    // name, which their files' folder indexes tell apart.
    Builder single{{"mydos-single", DiskWriter(mydos_single), "MyDOS", "single density", {}, {}}};
    const auto [blank, blank_entry] = single.folder(top_directory, top_folder, "");
    const auto [first, first_entry] = single.folder(top_directory, top_folder, "TWO");
    const auto [second, second_entry] = single.folder(top_directory, top_folder, "TWO");
    single.file(blank, blank_entry, "IN.LST", listing(10));
    single.file(first, first_entry, "FIRST.LST", listing(5));
    single.file(second, second_entry, "SECOND.LST", listing(7));
    disks.push_back(std::move(single.disk));

    // More than 1 MiB, so that the ATR header's size needs its third byte; a folder in the last
    // eight sectors, the last of which ends where the image ends.
    constexpr DiskFormat over_1_mib{256, 4200, 3, true, false};
    Builder large{{"mydos-1mib", DiskWriter(over_1_mib), "MyDOS", "4200 sectors of 256 bytes", {}, {}}};
    large.file(top_directory, top_folder, "BIG.DAT", binary(4180 * 253, 'B'));
    large.disk.writer.next_free = over_1_mib.sector_count - 7;
    large.folder(top_directory, top_folder, "END");
    disks.push_back(std::move(large.disk));

    // Just the sectors that a directory needs.
    constexpr DiskFormat directory_only{128, 368, 2, false, true};
    Builder small{
        {"368-sectors", DiskWriter(directory_only), "Atari DOS 2 (2.0S or 2.5)", "368 sectors of 128 bytes", {}, {}}};
    small.file(top_directory, top_folder, "SMALL.LST", listing(40));
    disks.push_back(std::move(small.disk));

    return disks;
}

} // namespace harlune::test
