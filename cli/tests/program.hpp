#pragma once

// Runs the built harlune-atari as a child, as a user would, and gives what it wrote; the files
// and folders that the tests give it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace harlune::cli::test {

using Bytes = std::vector<unsigned char>;

struct Ran {
    std::string out;
    std::string err;
    int status = -1; // the exit status, or -1 when it did not exit
    std::string struck; // the faults that struck, a name a line
};

struct RunOptions {
    std::string input; // its standard input
    // Faults as NAME=VALUE for the fault library (fault.cpp); each must strike, or the test fails.
    std::vector<std::string> faults;
    std::filesystem::path directory; // where it runs; the test's own when empty
};

// The program under test: the one just built, or HARLUNE_ATARI_TEST_PROGRAM, run through
// HARLUNE_TEST_RUNNER (as wine) or a cross build's emulator.
Ran run(const std::vector<std::string>& arguments, const RunOptions& options = {});
bool program_is_windows();
bool faults_can_be_injected();

// A new empty folder, removed with the object.
class Scratch {
public:
    Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string operator/(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

Bytes read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
inline Bytes bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}
inline std::string text_of(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The samples that write-samples writes (disks/, programs/), once for the whole test run.
const std::filesystem::path& samples();

// Every file under a folder, by its path relative to it, with its bytes.
std::vector<std::pair<std::string, Bytes>> files_under(const std::filesystem::path& folder);

// A zip of stored members, as the .ZIP description lays one out, with names as given, byte for
// byte; a name ending in '/' is a folder.
Bytes stored_zip(const std::vector<std::pair<std::string, Bytes>>& members);

} // namespace harlune::cli::test
