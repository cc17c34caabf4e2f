// Preloaded into harlune-atari under test (LD_PRELOAD, glibc), this makes chosen calls fail, for
// the failures that a test cannot make happen on demand: a full disk, a failed flush, a crash
// between writing a new image and renaming it into place. Each is chosen by a variable:
//
//   HARLUNE_FAULT_WRITE=ENOSPC@2   the second write to a file (not a standard stream) fails
//   HARLUNE_FAULT_FSYNC=EIO        every fsync fails
//   HARLUNE_FAULT_RENAME=EIO       every rename (renameat, renameat2, linkat) fails
//
// A fault without @N strikes every call. Each fault that strikes is logged, its name a line, to the
// file HARLUNE_FAULT_LOG names. A variable that this library does not know stops the program with
// status 125.

#include "preload.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace {

namespace preload = harlune::preload;

enum class Call : std::size_t { write, fsync, rename, count };
constexpr std::array<std::string_view, static_cast<std::size_t>(Call::count)> call_names{"WRITE", "FSYNC", "RENAME"};

struct Fault {
    int error = 0;
    unsigned long at = 0;
    unsigned long calls = 0;
};

struct Faults {
    std::array<Fault, static_cast<std::size_t>(Call::count)> of{};
    const char* log = nullptr;
};

Faults& faults()
{
    static Faults all;
    return all;
}

using preload::real;
using preload::real_write;

bool parse(std::string_view text, Fault& fault)
{
    if (const auto at = text.find('@'); at != std::string_view::npos) {
        for (const char digit : text.substr(at + 1)) {
            if (digit < '0' || digit > '9') {
                return false;
            }
            fault.at = fault.at * 10 + static_cast<unsigned long>(digit - '0');
        }
        text = text.substr(0, at);
    }
    constexpr std::array<std::pair<std::string_view, int>, 3> errors{
        {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}}};
    for (const auto& [name, error] : errors) {
        if (text == name) {
            fault.error = error;
        }
    }
    return fault.error != 0;
}

__attribute__((constructor)) void configure()
{
    faults().log = preload::configure(
        call_names, [](std::size_t call, std::string_view value) { return parse(value, faults().of[call]); });
}

// Fails the call with its fault's error number; true when it struck.
bool failed(Call call)
{
    Fault& fault = faults().of[static_cast<std::size_t>(call)];
    if (fault.error == 0 || (fault.at != 0 && ++fault.calls != fault.at)) {
        return false;
    }
    preload::log_strike(faults().log, call_names[static_cast<std::size_t>(call)]);
    errno = fault.error;
    return true;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, std::size_t count)
{
    if (fd > STDERR_FILENO && failed(Call::write)) {
        return -1;
    }
    return real_write(fd, data, count);
}

int fsync(int fd)
{
    static auto* const next = real<int(int)>("fsync");
    return failed(Call::fsync) ? -1 : next(fd);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to)
{
    static auto* const next = real<int(int, const char*, int, const char*)>("renameat");
    return failed(Call::rename) ? -1 : next(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags)
{
    static auto* const next = real<int(int, const char*, int, const char*, unsigned)>("renameat2");
    return failed(Call::rename) ? -1 : next(from_folder, from, to_folder, to, flags);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags)
{
    static auto* const next = real<int(int, const char*, int, const char*, int)>("linkat");
    return failed(Call::rename) ? -1 : next(from_folder, from, to_folder, to, flags);
}

} // extern "C"
