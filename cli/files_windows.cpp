// The file system and the standard streams on Windows, through Win32's wide calls, so that any
// name is written as given. A folder is held by its path; each part is checked as it is entered,
// and one that is a link or a junction (a reparse point) is not entered.

#include "files.hpp"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace harlune::cli {

namespace {

constexpr DWORD read_block = 64 * 1024;

int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
    }
}

int last_error()
{
    return errno_of(::GetLastError());
}

std::wstring wide_of(const std::string& text)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string inside(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '\\' || folder.back() == '/' ? folder + name : folder + "\\" + name;
}

// A name that can only mean a file inside its folder: no path, drive or stream in it.
bool names_inside(const std::string& name)
{
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

ReadFile read_all(HANDLE handle)
{
    ReadFile read;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle, &size) != 0 && size.QuadPart > 0) {
        read.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    std::vector<unsigned char> block(read_block);
    for (;;) {
        DWORD got = 0;
        if (::ReadFile(handle, block.data(), read_block, &got, nullptr) == 0) {
            // A pipe whose writer has gone has simply ended.
            if (::GetLastError() != ERROR_BROKEN_PIPE) {
                read.error = last_error();
            }
            return read;
        }
        if (got == 0) {
            return read;
        }
        read.bytes.insert(read.bytes.end(), block.begin(), block.begin() + got);
    }
}

int write_all(HANDLE handle, std::span<const unsigned char> bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), INT_MAX));
        if (::WriteFile(handle, bytes.data(), size, &written, nullptr) == 0) {
            return last_error();
        }
        if (written == 0) {
            return ENOSPC;
        }
        bytes = bytes.subspan(written);
    }
    return 0;
}

HANDLE standard(DWORD which)
{
    return ::GetStdHandle(which);
}

// What a name in a folder is: a folder, something else, or nothing; a link or junction as a link.
int check_folder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(wide_of(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return last_error();
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return ELOOP;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

int make_folder(const std::string& path)
{
    if (::CreateDirectoryW(wide_of(path).c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return last_error();
    }
    return 0;
}

} // namespace

Folder::Folder(Folder&& other) noexcept : path_(std::move(other.path_)), descriptor_(other.descriptor_) {}

Folder& Folder::operator=(Folder&& other) noexcept
{
    path_ = std::move(other.path_);
    descriptor_ = other.descriptor_;
    return *this;
}

Folder::~Folder() = default;

ReadFile read_file(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(wide_of(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {{}, last_error()};
    }
    ReadFile read = read_all(handle);
    ::CloseHandle(handle);
    return read;
}

ReadFile read_standard_input()
{
    return read_all(standard(STD_INPUT_HANDLE));
}

int write_standard_output(std::span<const unsigned char> bytes)
{
    return write_all(standard(STD_OUTPUT_HANDLE), bytes);
}

void write_standard_error(std::string_view line)
{
    write_all(standard(STD_ERROR_HANDLE), {reinterpret_cast<const unsigned char*>(line.data()), line.size()});
}

std::string error_text(int error)
{
    return std::strerror(error);
}

OpenedFolder open_folder(const std::string& path, bool make)
{
    if (make) {
        for (std::size_t at = path.find_first_of("/\\"); at != std::string::npos;
             at = path.find_first_of("/\\", at + 1)) {
            // A drive or the root is there already.
            if (at > 0 && path[at - 1] != ':') {
                make_folder(path.substr(0, at));
            }
        }
        if (const int error = make_folder(path); error != 0) {
            return {{}, error};
        }
    }
    if (const int error = check_folder(path); error != 0 && error != ELOOP) {
        return {{}, error};
    }
    return {Folder(path, -1), 0};
}

OpenedFolder enter_folder(const Folder& in, const std::string& name)
{
    if (!names_inside(name)) {
        return {{}, EINVAL};
    }
    const std::string path = inside(in.path(), name);
    if (const int error = make_folder(path); error != 0) {
        return {{}, error};
    }
    if (const int error = check_folder(path); error != 0) {
        return {{}, error};
    }
    return {Folder(path, -1), 0};
}

int write_file(const Folder& in, const std::string& name, std::span<const unsigned char> bytes, WriteMode mode)
{
    if (!names_inside(name)) {
        return EINVAL;
    }
    const std::wstring final_path = wide_of(inside(in.path(), name));
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = wide_of(inside(in.path(), temporary_name(name, ::GetCurrentProcessId(), attempt)));
        handle
            = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100)) {
            return last_error();
        }
    }
    int error = write_all(handle, bytes);
    if (error == 0 && mode.durable && ::FlushFileBuffers(handle) == 0) {
        error = last_error();
    }
    ::CloseHandle(handle);
    if (error == 0) {
        const DWORD flags
            = (mode.replace ? MOVEFILE_REPLACE_EXISTING : 0) | (mode.durable ? MOVEFILE_WRITE_THROUGH : 0);
        if (::MoveFileExW(temporary.c_str(), final_path.c_str(), flags) == 0) {
            error = last_error();
        }
    }
    if (error != 0) {
        ::DeleteFileW(temporary.c_str());
    }
    return error;
}

std::string real_path(const std::string& path)
{
    return path;
}

SplitPath split_path(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string_view::npos) {
        return {".", std::string(path)};
    }
    return {slash == 0 ? std::string(path.substr(0, 1)) : std::string(path.substr(0, slash)),
        std::string(path.substr(slash + 1))};
}

std::string utf8_of(const wchar_t* wide)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

} // namespace harlune::cli
