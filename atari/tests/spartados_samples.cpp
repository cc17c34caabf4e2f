// The tests' sample SpartaDOS disks and what each must read back (spartados_samples.hpp).

#include "spartados_samples.hpp"

#include <string_view>
#include <utility>

namespace harlune::test {
namespace {

std::vector<unsigned char> text(std::size_t lines)
{
    std::vector<unsigned char> bytes;
    for (std::size_t line = 1; line <= lines; ++line) {
        const std::string row = "LINE " + std::to_string(line) + "      OF TEXT";
        bytes.insert(bytes.end(), row.begin(), row.end());
        bytes.push_back(155);
    }
    return bytes;
}

std::vector<unsigned char> binary(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 13 + i / 251);
    }
    return bytes;
}

struct Builder {
    SpartaSample sample;

    void file(std::size_t directory, std::size_t folder, std::string_view name, std::vector<unsigned char> bytes,
        Stamp stamp, std::string modified)
    {
        const SpartaFile sectors = sample.writer.add_file(directory, name, bytes, stamp);
        sample.expected.push_back({folder, std::string(name), false, std::move(modified), std::move(bytes), {}});
        sample.files[path_of(sample.expected, sample.expected.size() - 1)] = sectors;
    }

    std::pair<std::size_t, std::size_t> folder(std::size_t directory, std::size_t folder, std::string_view name)
    {
        sample.expected.push_back({folder, std::string(name), true, "2024-02-29 23:59", {}, {}});
        return {sample.writer.add_folder(directory, name, {29, 2, 24, 23, 59, 30}), sample.expected.size() - 1};
    }

    // The same tree on every disk: a file of more sectors than one sector map lists, an empty
    // one, a deleted one, a file with no date, and folders two deep.
    void tree()
    {
        const std::size_t top = sample.writer.main_directory;
        const std::size_t per_map = (sample.writer.sector_size - 4) / 2;
        file(top, top_folder, "README.TXT", text(40), {6, 6, 94, 15, 46, 56}, "1994-06-06 15:46");
        file(top, top_folder, "BIG.DAT", binary((per_map + 3) * sample.writer.sector_size + 17), {31, 12, 5, 0, 1, 2},
            "2005-12-31 00:01");
        sample.writer.add_deleted(top, "OLD.TXT");
        file(top, top_folder, "EMPTY", {}, {0, 0, 0, 0, 0, 0}, "");
        const auto [games, games_entry] = folder(top, top_folder, "GAMES");
        file(top, top_folder, "LAST.COM", binary(300), {1, 1, 80, 12, 0, 0}, "1980-01-01 12:00");
        file(games, games_entry, "GAME.BAS", binary(1000), {2, 3, 87, 4, 5, 6}, "1987-03-02 04:05");
        const auto [old, old_entry] = folder(games, games_entry, "OLD");
        file(old, old_entry, "OLD.LST", text(5), {9, 10, 79, 8, 7, 6}, "2079-10-09 08:07");
    }
};

Builder builder(std::string name, std::size_t sector_size, std::size_t sector_count, unsigned version, bool short_boot,
    std::string file_system, std::string density)
{
    return {{std::move(name), SpartaWriter(sector_size, sector_count, version), short_boot, std::move(file_system),
        std::move(density), {}, {}}};
}

} // namespace

std::vector<SpartaSample> sparta_samples()
{
    std::vector<SpartaSample> samples;
    Builder spartados = builder("spartados", 128, 720, 0x20, false, "SpartaDOS 2.x/3.x", "single density");
    spartados.tree();
    samples.push_back(std::move(spartados.sample));

    // Double density as most images keep it: the boot sectors in 128 bytes each.
    Builder x = builder("spartados-x", 256, 720, 0x21, true, "SpartaDOS (version $21)", "double density");
    x.tree();
    samples.push_back(std::move(x.sample));

    Builder large = builder("spartados-512", 512, 1000, 0x21, false, "SpartaDOS X", "1000 sectors of 512 bytes");
    large.tree();
    samples.push_back(std::move(large.sample));

    // The disk boots DOS/XBW131.DOS, which boot sector 1 names by its first sector map.
    Builder bwdos = builder("bwdos", 128, 1040, 0x21, false, "BW-DOS", "enhanced density");
    const auto [dos, dos_entry] = bwdos.folder(bwdos.sample.writer.main_directory, top_folder, "DOS");
    bwdos.file(dos, dos_entry, "XBW131.DOS", binary(5197), {20, 4, 95, 10, 0, 0}, "1995-04-20 10:00");
    bwdos.sample.writer.set_word(1, 40, bwdos.sample.files.at("DOS/XBW131.DOS").maps.front());
    bwdos.tree();
    samples.push_back(std::move(bwdos.sample));
    return samples;
}

} // namespace harlune::test
