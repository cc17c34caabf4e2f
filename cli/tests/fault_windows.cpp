// Linked into harlune-atari's Windows test variant, harlune-atari_faults.exe, and never into
// harlune-atari.exe, this fails chosen Win32 calls, as fault.cpp does the C library's on POSIX:
// the program calls each through its import, __imp_NAME, which the linker hands to this file
// (--wrap=__imp_NAME; see CMakeLists.txt). Each is chosen by a variable:
//
//   HARLUNE_FAULT_WRITE=ENOSPC@2   the second WriteFile to a file (not a standard stream) finds the
//                                  disk full
//   HARLUNE_FAULT_FSYNC=EIO        every FlushFileBuffers fails
//   HARLUNE_FAULT_RENAME=EIO       every MoveFileExW fails
//
// As in fault.cpp: a fault without @N strikes every call, each that strikes is logged to the file
// HARLUNE_FAULT_LOG names (a Windows path), and a variable that this file does not know stops the
// program with status 125.

#include <array>
#include <cstddef>
#include <string_view>

#include <stdlib.h>
#include <windows.h>

// The imports, by the names that the linker gives them. Only the C library may name such symbols.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
extern decltype(&::WriteFile) __real___imp_WriteFile;
extern decltype(&::FlushFileBuffers) __real___imp_FlushFileBuffers;
extern decltype(&::MoveFileExW) __real___imp_MoveFileExW;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

enum class Call : std::size_t { write, fsync, rename, count };
constexpr std::array<std::string_view, static_cast<std::size_t>(Call::count)> call_names{"WRITE", "FSYNC", "RENAME"};

struct Fault {
    DWORD error = 0;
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

[[noreturn]] void refuse()
{
    ::_exit(125);
}

bool parse(std::string_view value, Fault& fault)
{
    if (const auto at = value.find('@'); at != std::string_view::npos) {
        std::string_view count = value;
        count.remove_prefix(at + 1);
        value.remove_suffix(count.size() + 1);
        for (const char digit : count) {
            if (digit < '0' || digit > '9') {
                return false;
            }
            fault.at = fault.at * 10 + static_cast<unsigned long>(digit - '0');
        }
    }
    fault.error = value == "ENOSPC" ? ERROR_DISK_FULL : value == "EIO" ? ERROR_GEN_FAILURE : 0;
    return fault.error != 0;
}

__attribute__((constructor)) void configure()
{
    constexpr std::string_view prefix = "HARLUNE_FAULT_";
    char* const variables = ::GetEnvironmentStringsA();
    for (const char* entry = variables; *entry != '\0';) {
        const std::string_view variable(entry);
        entry += variable.size() + 1;
        if (!variable.starts_with(prefix)) {
            continue;
        }
        std::string_view name = variable;
        name.remove_prefix(prefix.size());
        const auto equals = name.find('=');
        if (equals == std::string_view::npos) {
            refuse();
        }
        std::string_view value = name;
        value.remove_prefix(equals + 1);
        name.remove_suffix(value.size() + 1);
        if (name == "LOG") {
            faults().log = value.data();
            continue;
        }
        std::size_t call = 0;
        while (call < call_names.size() && call_names[call] != name) {
            ++call;
        }
        if (call == call_names.size() || !parse(value, faults().of[call])) {
            refuse();
        }
    }
}

// Fails the call with its fault's error; true when it struck.
bool failed(Call call)
{
    Fault& fault = faults().of[static_cast<std::size_t>(call)];
    if (fault.error == 0 || (fault.at != 0 && ++fault.calls != fault.at)) {
        return false;
    }
    if (const char* log = faults().log; log != nullptr) {
        const HANDLE file = ::CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::string_view name = call_names[static_cast<std::size_t>(call)];
        DWORD written = 0;
        __real___imp_WriteFile(file, name.data(), static_cast<DWORD>(name.size()), &written, nullptr);
        __real___imp_WriteFile(file, "\n", 1, &written, nullptr);
        ::CloseHandle(file);
    }
    ::SetLastError(fault.error);
    return true;
}

bool standard_stream(HANDLE handle)
{
    return handle == ::GetStdHandle(STD_OUTPUT_HANDLE) || handle == ::GetStdHandle(STD_ERROR_HANDLE);
}

BOOL WINAPI write_file(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (!standard_stream(file) && failed(Call::write)) {
        return FALSE;
    }
    return __real___imp_WriteFile(file, data, size, written, overlapped);
}

BOOL WINAPI flush_file_buffers(HANDLE file)
{
    return failed(Call::fsync) ? FALSE : __real___imp_FlushFileBuffers(file);
}

BOOL WINAPI move_file(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    return failed(Call::rename) ? FALSE : __real___imp_MoveFileExW(from, to, flags);
}

} // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
decltype(&::WriteFile) __wrap___imp_WriteFile = write_file;
decltype(&::FlushFileBuffers) __wrap___imp_FlushFileBuffers = flush_file_buffers;
decltype(&::MoveFileExW) __wrap___imp_MoveFileExW = move_file;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
