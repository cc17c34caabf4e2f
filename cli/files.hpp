#pragma once

// The program's contact with the file system and its standard streams, for POSIX and Windows.
// What can fail returns 0 or the system's error number (errno; on Windows, the nearest errno).
// Paths are UTF-8.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harlune::cli {

struct ReadFile {
    std::vector<unsigned char> bytes;
    int error = 0;
};

ReadFile read_file(const std::string& path);
ReadFile read_standard_input();
int write_standard_output(std::span<const unsigned char> bytes);
inline int write_standard_output(std::string_view text)
{
    return write_standard_output({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}
// One line of the program's own messages, in one write, so that it is not interleaved with another's.
void write_standard_error(std::string_view line);
// The system's words for an error number.
std::string error_text(int error);

// A folder held open, so that what is written into it stays inside it whatever is renamed or
// linked meanwhile (a descriptor on POSIX; on Windows its path, each part checked as it is
// entered). Move-only.
class Folder {
public:
    Folder() = default;
    Folder(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    ~Folder();

    // As a message names it, and as Windows opens it.
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] int descriptor() const { return descriptor_; }

private:
    std::string path_;
    int descriptor_ = -1;
};

struct OpenedFolder {
    Folder folder;
    int error = 0;
};

// The folder a user named, made first where missing (its parents too when make is set); a link
// in the path the user gave is followed, as they gave it.
OpenedFolder open_folder(const std::string& path, bool make);
// The folder name inside a folder, made where missing. A link there is never followed (ELOOP),
// nor a name that leads anywhere but into the folder: "", ".", "..", or one with a slash, a
// backslash or a NUL (EINVAL).
OpenedFolder enter_folder(const Folder& in, const std::string& name);

// How a file is written: whether it may replace a file of its name, and whether it is flushed to
// the disk with the folder that holds it, so that a crash leaves either the old file or the new.
struct WriteMode {
    bool replace = false;
    bool durable = false;
};

// Writes bytes to a temporary name in the folder, then renames it to name: a file of that name,
// where one is, stays whole unless replace is set (EEXIST); a failure leaves no temporary. The
// name is checked as enter_folder checks it.
int write_file(const Folder& in, const std::string& name, std::span<const unsigned char> bytes, WriteMode mode);

// The temporary name that write_file writes name under, in the attempt'th try of this process.
std::string temporary_name(const std::string& name, unsigned long process, unsigned attempt);

// The file that path names, through any links, so that replacing it replaces the file and not a
// link to it; path itself where it cannot be told.
std::string real_path(const std::string& path);

// The folder part and the name of a path: "out/new.atr" is "out" and "new.atr", "new.atr" is "."
// and "new.atr".
struct SplitPath {
    std::string folder;
    std::string name;
};
SplitPath split_path(std::string_view path);

#ifdef _WIN32
// A Windows string (UTF-16) in UTF-8.
std::string utf8_of(const wchar_t* wide);
#endif

} // namespace harlune::cli
