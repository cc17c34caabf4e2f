// Starts the program under test as a test asks, and collects what it gives back.

#include "child.hpp"

#include "oracles.hpp"
#include "temporary_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harlune::test {

namespace {

constexpr auto hang_limit = std::chrono::seconds(60);

// So that no descriptor the test opens lands on 0, 1 or 2 when the test runner was started
// without them, and so that writing to a child that has gone does not kill the test.
void prepare_test_process()
{
    for (;;) {
        const int fd = ::open("/dev/null", O_RDWR);
        if (fd < 0 || fd > 2) {
            if (fd >= 0) {
                ::close(fd);
            }
            break;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

void set_flag(int fd, int command_get, int command_set, int flag)
{
    const int flags = ::fcntl(fd, command_get);
    ASSERT_GE(flags, 0) << std::strerror(errno);
    ASSERT_EQ(::fcntl(fd, command_set, flags | flag), 0) << std::strerror(errno);
}

void set_nonblocking(int fd)
{
    set_flag(fd, F_GETFL, F_SETFL, O_NONBLOCK);
}

std::pair<Fd, Fd> make_pipe()
{
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    Fd read_end(ends[0]);
    Fd write_end(ends[1]);
    set_flag(read_end.get(), F_GETFD, F_SETFD, FD_CLOEXEC);
    set_flag(write_end.get(), F_GETFD, F_SETFD, FD_CLOEXEC);
    return {std::move(read_end), std::move(write_end)};
}

// The descriptor the child gets for one stream, and the test's own end when it is piped.
struct Plumbing {
    Fd owned_child_end;
    int child_end = -1;
    Fd test_end;
};

Plumbing plumb(const Stream& stream, bool child_reads)
{
    Plumbing plumbing;
    switch (stream.kind) {
    case Stream::Kind::closed: break;
    case Stream::Kind::given: plumbing.child_end = stream.fd; break;
    case Stream::Kind::piped: {
        auto [child_end, test_end] = make_pipe();
        if (!child_reads) {
            std::swap(child_end, test_end);
        }
        plumbing.owned_child_end = std::move(child_end);
        plumbing.test_end = std::move(test_end);
        plumbing.child_end = plumbing.owned_child_end.get();
        if (stream.nonblocking) {
            set_nonblocking(plumbing.child_end);
        }
        break;
    }
    }
    return plumbing;
}

const char* setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

const char* program()
{
    const char* named = setting("HARLUNE_TEST_PROGRAM");
    return named != nullptr ? named : HARLUNE_PROGRAM;
}

// The runner (HARLUNE_TEST_RUNNER, or a cross build's emulator), split at spaces, then the program.
std::vector<std::string> command()
{
    std::vector<std::string> words;
    const char* runner = setting("HARLUNE_TEST_RUNNER");
    std::istringstream runner_words(runner != nullptr ? runner : HARLUNE_EMULATOR);
    for (std::string word; runner_words >> word;) {
        words.push_back(word);
    }
    words.emplace_back(program());
    return words;
}

bool wants_faults(const Options& options)
{
    return !options.faults.empty() || !options.idle_faults.empty();
}

// Built beside the Windows program, and run instead of it where a test injects faults.
std::string windows_fault_program()
{
    const std::string named = program();
    return named.substr(0, named.find_last_of('/') + 1) + "harlune_faults.exe";
}

std::vector<std::string> environment(const Options& options, const std::string& fault_log)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    if (wants_faults(options)) {
        variables.insert(variables.end(), options.faults.begin(), options.faults.end());
        variables.insert(variables.end(), options.idle_faults.begin(), options.idle_faults.end());
        if (program_is_windows()) {
            // Wine shows the Linux file system to a Windows program as drive Z:.
            variables.push_back("HARLUNE_FAULT_LOG=Z:" + fault_log);
        } else {
            variables.push_back(std::string("LD_PRELOAD=") + HARLUNE_FAULT_LIBRARY);
            variables.push_back("HARLUNE_FAULT_LOG=" + fault_log);
        }
    }
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> list;
    list.reserve(words.size() + 1);
    std::transform(words.begin(), words.end(), std::back_inserter(list), [](std::string& word) { return word.data(); });
    list.push_back(nullptr);
    return list;
}

} // namespace

bool program_is_windows()
{
    std::ifstream file(program(), std::ios::binary);
    std::array<char, 2> magic{};
    file.read(magic.data(), magic.size());
    return file && magic[0] == 'M' && magic[1] == 'Z';
}

void PosixProgram::SetUp()
{
    if (program_is_windows()) {
        GTEST_SKIP() << program() << " is a Windows program: " << why_;
    }
}

void FaultInjection::SetUp()
{
    if (std::string_view(HARLUNE_FAULT_LIBRARY).empty()) {
        GTEST_SKIP() << "the fault library is built for Linux with glibc only";
    }
    if (program_is_windows()) {
        GTEST_SKIP() << "the fault library cannot be preloaded into " << program() << ", a Windows program";
    }
}

void WindowsFaultInjection::SetUp()
{
    if (!program_is_windows()) {
        GTEST_SKIP() << "these faults are the Windows build's, injected through its test variant";
    }
    if (::access(windows_fault_program().c_str(), F_OK) != 0) {
        GTEST_SKIP() << "no test variant " << windows_fault_program() << " beside the program";
    }
}

Child spawn(const Options& options)
{
    prepare_test_process();
    Plumbing in = plumb(options.in, true);
    Plumbing out = plumb(options.out, false);
    Plumbing err = plumb(options.err, false);

    std::vector<std::string> words = command();
    if (wants_faults(options) && program_is_windows()) {
        words.back() = windows_fault_program();
    }
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::string fault_log;
    if (wants_faults(options)) {
        fault_log = temporary_path();
        const Fd log(::mkstemp(fault_log.data()));
        EXPECT_GE(log.get(), 0) << fault_log << ": " << std::strerror(errno);
    }
    std::vector<std::string> variables = environment(options, fault_log);
    const std::vector<char*> argv = pointers(words);
    const std::vector<char*> envp = pointers(variables);

    // The runner or program is looked up in PATH as posix_spawnp does, which hands no file that it
    // cannot execute to the shell. The test ignores SIGPIPE; the child has it back unless told.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [fd, target] : {std::pair{in.child_end, 0}, {out.child_end, 1}, {err.child_end, 2}}) {
        if (fd < 0) {
            posix_spawn_file_actions_addclose(&actions, target);
        } else {
            posix_spawn_file_actions_adddup2(&actions, fd, target);
        }
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (!options.ignore_sigpipe) {
        sigaddset(&defaults, SIGPIPE);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "cannot run " << words.front() << ": " << std::strerror(error);
        pid = -1;
    }
    return {pid, std::move(in.test_end), std::move(out.test_end), std::move(err.test_end), fault_log};
}

namespace {

std::string read_log(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    ::unlink(path.c_str());
    return text.str();
}

bool struck(const std::string& fault, const std::string& log)
{
    constexpr std::string_view prefix = "HARLUNE_FAULT_";
    const std::string name = fault.substr(prefix.size(), fault.find('=') - prefix.size());
    return ("\n" + log).find("\n" + name + "\n") != std::string::npos;
}

// A fault test whose fault never struck tests nothing; an idle fault that struck shows a call
// that must not be made.
void expect_struck(const Options& options, const std::string& log)
{
    for (const std::string& fault : options.faults) {
        EXPECT_TRUE(struck(fault, log)) << fault << " never struck";
    }
    for (const std::string& fault : options.idle_faults) {
        EXPECT_FALSE(struck(fault, log)) << fault << " struck";
    }
}

void drain(Fd& fd, std::string& into, std::size_t most, std::chrono::milliseconds pause)
{
    std::vector<char> buffer(most);
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got > 0) {
        into.append(buffer.data(), static_cast<std::size_t>(got));
        std::this_thread::sleep_for(pause);
    } else if (got == 0 || errno != EAGAIN) {
        fd.reset();
    }
}

} // namespace

Result finish(Child& child, std::string_view input, const Options& options)
{
    Result result;
    for (const Fd* fd : {&child.in, &child.out, &child.err}) {
        if (fd->get() >= 0) {
            set_nonblocking(fd->get());
        }
    }
    std::size_t chunk = 0;
    std::size_t chunk_left = input.empty() ? 0 : std::min(options.chunks[0], input.size());
    while (child.in.get() >= 0 || child.out.get() >= 0 || child.err.get() >= 0) {
        if (child.in.get() >= 0 && input.empty()) {
            if (options.before_end_of_input) {
                options.before_end_of_input(child.pid, result.out);
            }
            child.in.reset();
            continue;
        }
        std::array<pollfd, 3> ready{
            {{child.in.get(), POLLOUT, 0}, {child.out.get(), POLLIN, 0}, {child.err.get(), POLLIN, 0}}};
        const int count
            = ::poll(ready.data(), ready.size(), static_cast<int>(std::chrono::milliseconds(hang_limit).count()));
        if (count == 0) {
            ADD_FAILURE() << "the program stopped making progress";
            ::kill(child.pid, SIGKILL);
            break;
        }
        if (ready[0].revents != 0) {
            const ssize_t written = ::write(child.in.get(), input.data(), chunk_left);
            if (written > 0) {
                const auto done = static_cast<std::size_t>(written);
                input.remove_prefix(done);
                chunk_left -= done;
                if (chunk_left == 0) {
                    std::this_thread::sleep_for(options.feed_pause);
                    chunk = (chunk + 1) % options.chunks.size();
                    chunk_left = std::min(options.chunks[chunk], input.size());
                }
            } else if (errno != EAGAIN) {
                child.in.reset(); // the program stopped reading
            }
        }
        if (ready[1].revents != 0) {
            drain(child.out, result.out, options.drain_size, options.drain_pause);
        }
        if (ready[2].revents != 0) {
            drain(child.err, result.err, 65536, {});
        }
    }
    if (child.pid < 0) {
        return result;
    }
    EXPECT_EQ(::waitpid(child.pid, &result.status, 0), child.pid) << std::strerror(errno);
    if (exited_with(result, 127)) {
        ADD_FAILURE() << "the program did not run: " << result.err;
    }
    if (!child.fault_log.empty()) {
        result.faults_struck = read_log(child.fault_log);
        if (!exited_with(result, fault_library_refused)) {
            expect_struck(options, result.faults_struck);
        }
    }
    return result;
}

Result run(std::string_view input, const Options& options)
{
    Child child = spawn(options);
    return finish(child, input, options);
}

Result run_with_messages(int type, const std::vector<std::string>& messages, Options options)
{
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        ADD_FAILURE() << "socketpair: " << std::strerror(errno);
        return {};
    }
    Fd receiver(ends[0]);
    Fd sender(ends[1]);
    // Room for the longest message, and a time limit in case the program stops reading.
    const int room = 4 * 1024 * 1024;
    ::setsockopt(sender.get(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    const timeval limit{std::chrono::seconds(hang_limit).count(), 0};
    ::setsockopt(sender.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    options.in = given(receiver.get());
    Child child = spawn(options);
    // Only the program holds the receiving end, so that sending fails once it has gone.
    receiver.reset();
    std::thread send_all([&sender, &messages, type] {
        for (const std::string& message : messages) {
            if (::send(sender.get(), message.data(), message.size(), 0) != static_cast<ssize_t>(message.size())) {
                return;
            }
        }
        if (type == SOCK_DGRAM) {
            ::send(sender.get(), "", 0, 0);
        }
        sender.reset();
    });
    Result result = finish(child, "", options);
    send_all.join();
    return result;
}

Fd broken_pipe()
{
    auto [read_end, write_end] = make_pipe();
    read_end.reset();
    // cppcheck-suppress returnStdMoveLocal ; a structured binding is not moved from by return alone.
    return std::move(write_end);
}

} // namespace harlune::test
