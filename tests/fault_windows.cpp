// Linked into the Windows build's test variant, harlune_faults.exe, and never into harlune.exe,
// this makes chosen C library and Win32 calls fail, for the faults that Wine cannot make happen.
// The program calls each through its import, __imp_NAME, which the linker hands to this file
// instead (--wrap=__imp_NAME; see fault_windows.cmake). Each is chosen by a variable in the
// program's environment:
//
//   HARLUNE_FAULT_WRITE=zero              _write to standard output takes nothing
//   HARLUNE_FAULT_STDOUT=closed           standard output is closed before the program starts
//   HARLUNE_FAULT_GETFILESIZE=fail        GetFileSizeEx fails
//   HARLUNE_FAULT_SETFILEPOINTER=fail@3   the third SetFilePointerEx fails
//   HARLUNE_FAULT_FILEIDINFO=fail         GetFileInformationByHandleEx fails, as before Windows 8
//   HARLUNE_FAULT_FILEINDEX=same          GetFileInformationByHandle gives every handle one
//                                         volume and one file index
//   HARLUNE_FAULT_FILEINDEX=high-differs  the same, but the high half of the Nth call's index is N
//   HARLUNE_FAULT_CONSOLE=input           GetConsoleMode takes standard input for a console
//   HARLUNE_FAULT_CONSOLE=output          GetConsoleMode takes standard output for a console
//
// As in fault.cpp: a fault without @N strikes every call, each fault that strikes is logged to
// the file HARLUNE_FAULT_LOG names (a Windows path), and a variable that this file does not know
// stops the program with status 125.

#include <array>
#include <cstddef>
#include <string_view>

#include <io.h>
#include <stdlib.h>
#include <windows.h>

// The imports, by the names that the linker gives them. Only the C library may name such symbols.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
extern decltype(&::_write) __real___imp__write;
extern decltype(&::GetFileSizeEx) __real___imp_GetFileSizeEx;
extern decltype(&::SetFilePointerEx) __real___imp_SetFilePointerEx;
extern decltype(&::GetFileInformationByHandleEx) __real___imp_GetFileInformationByHandleEx;
extern decltype(&::GetFileInformationByHandle) __real___imp_GetFileInformationByHandle;
extern decltype(&::GetConsoleMode) __real___imp_GetConsoleMode;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

enum class Call : std::size_t {
    write,
    stdout_,
    get_file_size,
    set_file_pointer,
    file_id_info,
    file_index,
    console,
    count
};

struct Known {
    std::string_view name;
    std::array<std::string_view, 2> values;
};

constexpr std::array<Known, static_cast<std::size_t>(Call::count)> known{{
    {"WRITE", {"zero"}},
    {"STDOUT", {"closed"}},
    {"GETFILESIZE", {"fail"}},
    {"SETFILEPOINTER", {"fail"}},
    {"FILEIDINFO", {"fail"}},
    {"FILEINDEX", {"same", "high-differs"}},
    {"CONSOLE", {"input", "output"}},
}};

struct Fault {
    std::string_view value; // empty: no fault
    unsigned long at = 0;
    unsigned long calls = 0;
};

// Set once, by configure(), before the program's main runs.
struct Faults {
    std::array<Fault, static_cast<std::size_t>(Call::count)> of{};
    const char* log = nullptr;
};

Faults& faults()
{
    static Faults all;
    return all;
}

Fault& fault_of(Call call)
{
    return faults().of[static_cast<std::size_t>(call)];
}

void say(int fd, std::string_view text)
{
    __real___imp__write(fd, text.data(), static_cast<unsigned int>(text.size()));
}

[[noreturn]] void refuse(std::string_view variable)
{
    say(2, "fault library: cannot use ");
    say(2, variable);
    say(2, "\n");
    ::_exit(125);
}

// A whole number, all of text, or 0.
unsigned long number(std::string_view text)
{
    unsigned long value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return 0;
        }
        value = value * 10 + static_cast<unsigned long>(digit - '0');
    }
    return value;
}

// NAME=VALUE or NAME=VALUE@N, with a value that NAME takes.
bool parse(std::string_view name, std::string_view value)
{
    std::size_t call = 0;
    while (call < known.size() && known[call].name != name) {
        ++call;
    }
    if (call == known.size()) {
        return false;
    }
    Fault& fault = faults().of[call];
    if (const auto mark = value.find('@'); mark != std::string_view::npos) {
        std::string_view count = value;
        count.remove_prefix(mark + 1);
        value.remove_suffix(count.size() + 1);
        fault.at = number(count);
        if (fault.at == 0) {
            return false;
        }
    }
    for (const std::string_view taken : known[call].values) {
        if (!taken.empty() && value == taken) {
            fault.value = taken;
            return true;
        }
    }
    return false;
}

bool strikes(Call call, std::string_view value)
{
    Fault& fault = fault_of(call);
    if (fault.value != value) {
        return false;
    }
    ++fault.calls;
    if (fault.at != 0 && fault.calls != fault.at) {
        return false;
    }
    if (const char* log = faults().log; log != nullptr) {
        const HANDLE file = ::CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const std::string_view name = known[static_cast<std::size_t>(call)].name;
        DWORD written = 0;
        ::WriteFile(file, name.data(), static_cast<DWORD>(name.size()), &written, nullptr);
        ::WriteFile(file, "\n", 1, &written, nullptr);
        ::CloseHandle(file);
    }
    return true;
}

__attribute__((constructor)) void configure()
{
    constexpr std::string_view prefix = "HARLUNE_FAULT_";
    // The variables, each ended by a NUL, the last by two.
    char* const variables = ::GetEnvironmentStringsA();
    for (const char* entry = variables; *entry != '\0';) {
        const std::string_view variable(entry);
        entry += variable.size() + 1;
        if (!variable.starts_with(prefix)) {
            continue;
        }
        // Taken apart without substr, whose exception would bring in the C++ runtime.
        std::string_view name = variable;
        name.remove_prefix(prefix.size());
        const auto equals = name.find('=');
        if (equals == std::string_view::npos) {
            refuse(variable);
        }
        std::string_view value = name;
        value.remove_prefix(equals + 1);
        name.remove_suffix(value.size() + 1);
        if (name == "LOG") {
            faults().log = value.data();
        } else if (!parse(name, value)) {
            refuse(variable);
        }
    }
    if (strikes(Call::stdout_, "closed")) {
        ::_close(1);
    }
}

HANDLE os_handle(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); // NOLINT(performance-no-int-to-ptr)
}

int __cdecl write_fault(int fd, const void* data, unsigned int count)
{
    if (fd == 1 && strikes(Call::write, "zero")) {
        return 0;
    }
    return __real___imp__write(fd, data, count);
}

BOOL WINAPI file_size_fault(HANDLE file, PLARGE_INTEGER size)
{
    if (strikes(Call::get_file_size, "fail")) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return __real___imp_GetFileSizeEx(file, size);
}

BOOL WINAPI file_pointer_fault(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER moved_to, DWORD method)
{
    if (strikes(Call::set_file_pointer, "fail")) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return __real___imp_SetFilePointerEx(file, distance, moved_to, method);
}

BOOL WINAPI file_id_info_fault(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID into, DWORD size)
{
    if (kind == FileIdInfo && strikes(Call::file_id_info, "fail")) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return __real___imp_GetFileInformationByHandleEx(file, kind, into, size);
}

BOOL WINAPI file_index_fault(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)
{
    const bool same = strikes(Call::file_index, "same");
    if (!same && !strikes(Call::file_index, "high-differs")) {
        return __real___imp_GetFileInformationByHandle(file, info);
    }
    *info = BY_HANDLE_FILE_INFORMATION{};
    info->dwVolumeSerialNumber = 1;
    info->nFileIndexLow = 1;
    info->nFileIndexHigh = same ? 1 : static_cast<DWORD>(fault_of(Call::file_index).calls);
    return TRUE;
}

BOOL WINAPI console_fault(HANDLE handle, LPDWORD mode)
{
    if ((handle == os_handle(0) && strikes(Call::console, "input"))
        || (handle == os_handle(1) && strikes(Call::console, "output"))) {
        *mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
        return TRUE;
    }
    return __real___imp_GetConsoleMode(handle, mode);
}

} // namespace

// What the program's calls go to instead of the imports.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
decltype(&::_write) __wrap___imp__write = write_fault;
decltype(&::GetFileSizeEx) __wrap___imp_GetFileSizeEx = file_size_fault;
decltype(&::SetFilePointerEx) __wrap___imp_SetFilePointerEx = file_pointer_fault;
decltype(&::GetFileInformationByHandleEx) __wrap___imp_GetFileInformationByHandleEx = file_id_info_fault;
decltype(&::GetFileInformationByHandle) __wrap___imp_GetFileInformationByHandle = file_index_fault;
decltype(&::GetConsoleMode) __wrap___imp_GetConsoleMode = console_fault;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
