#include "io.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <initializer_list>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace harlune {

namespace {

constexpr int input_fd = 0;
constexpr int output_fd = 1;
constexpr int diagnostic_fd = 2;

unsigned int chunk_size(std::size_t size) noexcept
{
    return static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
}

HANDLE os_handle(int fd) noexcept
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); // NOLINT(performance-no-int-to-ptr)
}

struct FileId {
    ULONGLONG volume = 0;
    std::array<BYTE, sizeof(FILE_ID_128)> file{};

    bool operator==(const FileId&) const = default;
};

bool id_info(HANDLE handle, FileId& id) noexcept
{
    FILE_ID_INFO info{};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info) == 0) {
        return false;
    }
    id.volume = info.VolumeSerialNumber;
    std::copy_n(info.FileId.Identifier, id.file.size(), id.file.begin());
    return true;
}

bool index_info(HANDLE handle, FileId& id) noexcept
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) == 0) {
        return false;
    }
    id.volume = info.dwVolumeSerialNumber;
    const ULONGLONG index = (ULONGLONG{info.nFileIndexHigh} << 32U) | info.nFileIndexLow;
    for (std::size_t byte = 0; byte < sizeof index; ++byte) {
        id.file.at(byte) = static_cast<BYTE>(index >> (8U * byte));
    }
    return true;
}

// FileIdInfo is missing before Windows 8, and Wine 8 answers GetFileInformationByHandle for
// handles that it made from Linux descriptors with ERROR_INVALID_HANDLE. Both handles are asked
// alike, since the two calls' ids are not of one form.
bool same_disk_file(HANDLE input, HANDLE output) noexcept
{
    if (::GetFileType(input) != FILE_TYPE_DISK || ::GetFileType(output) != FILE_TYPE_DISK) {
        return false;
    }
    FileId input_id;
    FileId output_id;
    if (id_info(input, input_id) && id_info(output, output_id)) {
        return input_id == output_id;
    }
    return index_info(input, input_id) && index_info(output, output_id) && input_id == output_id;
}

bool position(HANDLE handle, LONGLONG& at) noexcept
{
    LARGE_INTEGER now{};
    if (::SetFilePointerEx(handle, LARGE_INTEGER{}, &now, FILE_CURRENT) == 0) {
        return false;
    }
    at = now.QuadPart;
    return true;
}

using CompareObjects = BOOL(WINAPI*)(HANDLE, HANDLE);

// CompareObjectHandles came with Windows 10; looked up here, so that the program still starts on
// older systems.
CompareObjects compare_object_handles() noexcept
{
    for (const wchar_t* name : {L"kernelbase.dll", L"kernel32.dll"}) {
        if (const HMODULE module = ::GetModuleHandleW(name); module != nullptr) {
            if (const FARPROC found = ::GetProcAddress(module, "CompareObjectHandles"); found != nullptr) {
                // Through void (*)(), the one cast between function types that GCC does not warn of.
                return reinterpret_cast<CompareObjects>(reinterpret_cast<void (*)()>(found));
            }
        }
    }
    return nullptr;
}

// Two handles on one file object share its file pointer. CompareObjectHandles tells without
// changing anything, but under Wine it calls two handles made from one Linux description
// different; there moving the output's pointer and looking through the input tells. The pointer
// is put back at once: only a process killed between the two moves leaves it moved. One that
// cannot be put back would have the output written a byte ahead, so that is refused too.
bool share_position(HANDLE input, HANDLE output, LONGLONG at) noexcept
{
    if (const CompareObjects compare = compare_object_handles(); compare != nullptr && compare(input, output) != 0) {
        return true;
    }
    LARGE_INTEGER moved{};
    moved.QuadPart = at + 1;
    if (::SetFilePointerEx(output, moved, nullptr, FILE_BEGIN) == 0) {
        return true;
    }
    LONGLONG seen = 0;
    const bool looked = position(input, seen);
    LARGE_INTEGER back{};
    back.QuadPart = at;
    const bool put_back = ::SetFilePointerEx(output, back, nullptr, FILE_BEGIN) != 0;
    return !looked || !put_back || seen != at;
}

} // namespace

// The POSIX build's rules (see docs/design.md), but for append mode, which Windows does not show
// on a handle: cmd's >> puts the output's pointer at the end, and so ahead of the input's. For the
// same reason an empty file with both pointers at 0 is taken to have been emptied by the shell.
bool output_overwrites_input() noexcept
{
    const HANDLE input = os_handle(input_fd);
    const HANDLE output = os_handle(output_fd);
    if (!same_disk_file(input, output)) {
        return false;
    }
    LARGE_INTEGER size{};
    LONGLONG read_at = 0;
    LONGLONG write_at = 0;
    if (::GetFileSizeEx(input, &size) == 0 || !position(input, read_at) || !position(output, write_at)) {
        return true;
    }
    const bool emptied_by_shell = size.QuadPart == 0 && read_at == 0 && write_at == 0;
    const bool input_left = read_at < size.QuadPart;
    return emptied_by_shell
        || (input_left && (write_at > read_at || (write_at == read_at && share_position(input, output, write_at))));
}

// In text mode the C runtime would write 13 10 for each 10 and end the input at byte 26.
Input prepare_streams() noexcept
{
    ::_setmode(input_fd, _O_BINARY);
    ::_setmode(output_fd, _O_BINARY);
    return Input::stream;
}

// _isatty is true for any character device, NUL included; only a console has a console mode.
bool input_is_terminal() noexcept
{
    DWORD mode = 0;
    return ::GetConsoleMode(os_handle(input_fd), &mode) != 0;
}

ReadResult read_input(Input /*input*/, std::span<unsigned char> buffer) noexcept
{
    const int got = ::_read(input_fd, buffer.data(), chunk_size(buffer.size()));
    if (got < 0) {
        return {{}, errno};
    }
    return {buffer.first(static_cast<std::size_t>(got)), 0};
}

WriteResult write_some(Output output, std::span<const std::byte> data) noexcept
{
    const int fd = output == Output::converted ? output_fd : diagnostic_fd;
    const int written = ::_write(fd, data.data(), chunk_size(data.size()));
    if (written < 0) {
        return {0, errno};
    }
    return {static_cast<std::size_t>(written), 0};
}

// EBADF means standard output was closed from the start and nothing was written to it.
int close_output() noexcept
{
    if (::_close(output_fd) != 0 && errno != EBADF) {
        return errno;
    }
    return 0;
}

} // namespace harlune
