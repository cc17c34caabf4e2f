// The file system and the standard streams on POSIX systems: folders held by descriptors and
// entered with openat, so that a link or a rename meanwhile cannot lead a write out of them.

#include "files.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harlune::cli {

namespace {

constexpr std::size_t read_block = std::size_t{64} * 1024;

ReadFile read_all(int fd)
{
    ReadFile read;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        read.bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    std::array<unsigned char, read_block> block{};
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            read.error = errno;
            return read;
        }
        if (got == 0) {
            return read;
        }
        read.bytes.insert(read.bytes.end(), block.begin(), block.begin() + got);
    }
}

int write_all(int fd, std::span<const unsigned char> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return ENOSPC;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

int close_checked(int fd)
{
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// A name that can only mean a file inside its folder.
bool names_inside(const std::string& name)
{
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

std::string inside(const Folder& folder, const std::string& name)
{
    return folder.path() == "." ? name : folder.path() + "/" + name;
}

// Renames without replacing: renameat2's RENAME_NOREPLACE on Linux, else (an older kernel, a file
// system without it) a hard link, which never replaces; where neither serves, a look first.
int rename_keeping(int fd, const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
#endif
    if (::linkat(fd, from.c_str(), fd, to.c_str(), 0) == 0) {
        ::unlinkat(fd, from.c_str(), 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        return errno;
    }
    struct stat status {};
    if (::fstatat(fd, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return ::renameat(fd, from.c_str(), fd, to.c_str()) == 0 ? 0 : errno;
}

} // namespace

Folder::Folder(Folder&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        path_ = std::move(other.path_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

Folder::~Folder()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

ReadFile read_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {{}, errno};
    }
    ReadFile read = read_all(fd);
    ::close(fd);
    return read;
}

ReadFile read_standard_input()
{
    return read_all(STDIN_FILENO);
}

int write_standard_output(std::span<const unsigned char> bytes)
{
    return write_all(STDOUT_FILENO, bytes);
}

void write_standard_error(std::string_view line)
{
    write_all(STDERR_FILENO, {reinterpret_cast<const unsigned char*>(line.data()), line.size()});
}

std::string error_text(int error)
{
    return std::strerror(error);
}

OpenedFolder open_folder(const std::string& path, bool make)
{
    if (make) {
        for (std::size_t at = 0; at != std::string::npos;) {
            at = path.find('/', at + 1);
            const std::string made = path.substr(0, at);
            if (::mkdir(made.c_str(), 0777) != 0 && errno != EEXIST) {
                return {{}, errno};
            }
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {{}, errno};
    }
    return {Folder(path, fd), 0};
}

OpenedFolder enter_folder(const Folder& in, const std::string& name)
{
    if (!names_inside(name)) {
        return {{}, EINVAL};
    }
    if (::mkdirat(in.descriptor(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        return {{}, errno};
    }
    const int fd = ::openat(in.descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW refuses a link, with ENOTDIR where O_DIRECTORY is given too: said as a link.
        struct stat status {};
        const bool link
            = ::fstatat(in.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
        return {{}, link ? ELOOP : errno};
    }
    return {Folder(inside(in, name), fd), 0};
}

int write_file(const Folder& in, const std::string& name, std::span<const unsigned char> bytes, WriteMode mode)
{
    if (!names_inside(name)) {
        return EINVAL;
    }
    // O_EXCL never opens what is there.
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temporary = temporary_name(name, static_cast<unsigned long>(::getpid()), attempt);
        fd = ::openat(in.descriptor(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            return errno;
        }
    }
    // An image replaced in place keeps its permissions.
    struct stat replaced {};
    if (mode.replace && mode.durable && ::fstatat(in.descriptor(), name.c_str(), &replaced, 0) == 0
        && S_ISREG(replaced.st_mode)) {
        ::fchmod(fd, replaced.st_mode & 07777U);
    }
    int error = write_all(fd, bytes);
    if (error == 0 && mode.durable && ::fsync(fd) != 0) {
        error = errno;
    }
    const int closed = close_checked(fd);
    error = error != 0 ? error : closed;
    if (error == 0) {
        error = mode.replace
            ? (::renameat(in.descriptor(), temporary.c_str(), in.descriptor(), name.c_str()) == 0 ? 0 : errno)
            : rename_keeping(in.descriptor(), temporary, name);
    }
    if (error != 0) {
        ::unlinkat(in.descriptor(), temporary.c_str(), 0);
        return error;
    }
    // The rename is on the disk once the folder is.
    if (mode.durable && ::fsync(in.descriptor()) != 0 && errno != EINVAL) {
        return errno;
    }
    return 0;
}

std::string real_path(const std::string& path)
{
    char* const resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string real(resolved);
    std::free(resolved);
    return real;
}

SplitPath split_path(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {".", std::string(path)};
    }
    return {slash == 0 ? "/" : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

} // namespace harlune::cli
