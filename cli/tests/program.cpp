// Starts harlune-atari as the tests ask, and the files that they hand it.

#include "program.hpp"

#include "archive/crc32.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harlune::cli::test {

namespace {

const char* setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string program()
{
    const char* named = setting("HARLUNE_ATARI_TEST_PROGRAM");
    return named != nullptr ? named : HARLUNE_ATARI_PROGRAM;
}

std::vector<std::string> command()
{
    std::vector<std::string> words;
    const char* runner = setting("HARLUNE_TEST_RUNNER");
    std::istringstream runner_words(runner != nullptr ? runner : HARLUNE_EMULATOR);
    for (std::string word; runner_words >> word;) {
        words.push_back(word);
    }
    words.push_back(program());
    return words;
}

std::string read_text(const std::filesystem::path& path)
{
    const Bytes bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> list;
    std::transform(words.begin(), words.end(), std::back_inserter(list), [](std::string& word) { return word.data(); });
    list.push_back(nullptr);
    return list;
}

} // namespace

bool program_is_windows()
{
    const Bytes start = read_bytes(program());
    return start.size() >= 2 && start[0] == 'M' && start[1] == 'Z';
}

namespace {

// Built beside the Windows program, and run instead of it where a test injects faults.
std::string windows_fault_program()
{
    const std::string named = program();
    return named.substr(0, named.find_last_of('/') + 1) + "harlune-atari_faults.exe";
}

} // namespace

bool faults_can_be_injected()
{
    if (program_is_windows()) {
        return ::access(windows_fault_program().c_str(), F_OK) == 0;
    }
    return !std::string_view(HARLUNE_ATARI_FAULT_LIBRARY).empty();
}

Ran run(const std::vector<std::string>& arguments, const RunOptions& options)
{
    const Scratch streams;
    write_bytes(streams.path() / "in", bytes_of(options.input));
    const std::string log = streams / "faults";
    std::vector<std::string> words = command();
    if (!options.faults.empty() && program_is_windows()) {
        words.back() = windows_fault_program();
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    if (!options.faults.empty()) {
        variables.insert(variables.end(), options.faults.begin(), options.faults.end());
        if (program_is_windows()) {
            // Wine shows the Linux file system to a Windows program as drive Z:.
            variables.push_back("HARLUNE_FAULT_LOG=Z:" + log);
        } else {
            variables.push_back(std::string("LD_PRELOAD=") + HARLUNE_ATARI_FAULT_LIBRARY);
            variables.push_back("HARLUNE_FAULT_LOG=" + log);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (streams / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (streams / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    }
    const std::vector<char*> argv = pointers(words);
    const std::vector<char*> envp = pointers(variables);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Ran ran;
    if (error != 0) {
        ADD_FAILURE() << "cannot run " << words.front() << ": " << std::strerror(error);
        return ran;
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid) << std::strerror(errno);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = read_text(streams.path() / "out");
    ran.err = read_text(streams.path() / "err");
    if (!options.faults.empty()) {
        ran.struck = read_text(log);
        for (const std::string& fault : options.faults) {
            const std::string name = fault.substr(std::string_view("HARLUNE_FAULT_").size(), fault.find('=') - 14);
            EXPECT_NE(("\n" + ran.struck).find("\n" + name + "\n"), std::string::npos) << fault << " never struck";
        }
    }
    EXPECT_NE(ran.status, 127) << "the program did not run: " << ran.err;
    return ran;
}

Scratch::Scratch()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "harlune-atari-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
    path_ = pattern;
}

Scratch::~Scratch()
{
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

Bytes read_bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(file.good()) << "writing " << path;
}

const std::filesystem::path& samples()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path made
            = std::filesystem::temp_directory_path() / ("harlune-atari-samples-" + std::to_string(::getpid()));
        // Built for the target, as the program is, and run through its emulator.
        const std::string command = std::string(HARLUNE_EMULATOR) + " " + HARLUNE_SAMPLE_WRITER + " " + made.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("harlune-atari-samples-" + std::to_string(::getpid())),
                ignored);
        });
        return made;
    }();
    return folder;
}

std::vector<std::pair<std::string, Bytes>> files_under(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.emplace_back(std::filesystem::relative(entry.path(), folder).string(), read_bytes(entry.path()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

void put(Bytes& bytes, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

} // namespace

Bytes stored_zip(const std::vector<std::pair<std::string, Bytes>>& members)
{
    Bytes zip;
    Bytes directory;
    for (const auto& [name, data] : members) {
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        // Version 20, no flags, stored, 1980-01-01 00:00.
        put(zip, 0x04034B50, 4);
        for (const std::uint32_t field : {20U, 0U, 0U, 0U, 0x21U}) {
            put(zip, field, 2);
        }
        put(zip, crc, 4);
        put(zip, size, 4);
        put(zip, size, 4);
        put(zip, static_cast<std::uint32_t>(name.size()), 2);
        put(zip, 0, 2);
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), data.begin(), data.end());
        put(directory, 0x02014B50, 4);
        for (const std::uint32_t field : {20U, 20U, 0U, 0U, 0U, 0x21U}) {
            put(directory, field, 2);
        }
        put(directory, crc, 4);
        put(directory, size, 4);
        put(directory, size, 4);
        put(directory, static_cast<std::uint32_t>(name.size()), 2);
        for (const std::uint32_t field : {0U, 0U, 0U, 0U}) {
            put(directory, field, 2);
        }
        put(directory, 0, 4);
        put(directory, offset, 4);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    const auto directory_at = static_cast<std::uint32_t>(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    put(zip, 0x06054B50, 4);
    put(zip, 0, 2);
    put(zip, 0, 2);
    put(zip, static_cast<std::uint32_t>(members.size()), 2);
    put(zip, static_cast<std::uint32_t>(members.size()), 2);
    put(zip, static_cast<std::uint32_t>(directory.size()), 4);
    put(zip, directory_at, 4);
    put(zip, 0, 2);
    return zip;
}

} // namespace harlune::cli::test
