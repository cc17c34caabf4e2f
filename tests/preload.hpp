#pragma once

// What the libraries that tests preload into a program (LD_PRELOAD, glibc) share to make its calls
// fail on demand: the real call beneath each wrapped one, the configuration from variables named
// HARLUNE_FAULT_CALL, a log of each fault that strikes, and the refusal of a variable not known.

#include <cstddef>
#include <span>
#include <string_view>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace harlune::preload {

template <class Function>
Function* real(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// (Looked up at each call: a static here would be initialised in every library that includes it.)
inline ssize_t real_write(int fd, const void* data, std::size_t count)
{
    return real<ssize_t(int, const void*, std::size_t)>("write")(fd, data, count);
}

// Stops the program with status 125, naming the variable.
[[noreturn]] inline void refuse(std::string_view variable)
{
    constexpr std::string_view prefix = "fault library: cannot use ";
    real_write(STDERR_FILENO, prefix.data(), prefix.size());
    real_write(STDERR_FILENO, variable.data(), variable.size());
    real_write(STDERR_FILENO, "\n", 1);
    ::_exit(125);
}

// Appends the call's name, a line, to the log, if there is one.
inline void log_strike(const char* log, std::string_view name)
{
    if (log == nullptr) {
        return;
    }
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    real_write(fd, name.data(), name.size());
    real_write(fd, "\n", 1);
    real<int(int)>("close")(fd);
}

// Reads each HARLUNE_FAULT_ variable: HARLUNE_FAULT_LOG's value is returned, and each other's is
// given to parse(call, value) with the index of its name in calls; a name not there, or a value
// that parse refuses, stops the program.
template <class Parse>
const char* configure(std::span<const std::string_view> calls, Parse parse)
{
    constexpr std::string_view prefix = "HARLUNE_FAULT_";
    const char* log = nullptr;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with(prefix)) {
            continue;
        }
        const auto equals = variable.find('=');
        const std::string_view name = variable.substr(prefix.size(), equals - prefix.size());
        if (name == "LOG") {
            log = *entry + (equals + 1);
            continue;
        }
        std::size_t call = 0;
        while (call < calls.size() && calls[call] != name) {
            ++call;
        }
        if (call == calls.size() || !parse(call, variable.substr(equals + 1))) {
            refuse(variable);
        }
    }
    return log;
}

} // namespace harlune::preload
