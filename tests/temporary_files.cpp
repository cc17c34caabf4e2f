// Temporary files for the program to read and write.

#include "temporary_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace harlune::test {

std::string temporary_path()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/harlune-test-XXXXXX";
}

bool write_text(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

namespace {

void fill(const Fd& file, std::string_view content)
{
    if (!write_text(file.get(), content)) {
        ADD_FAILURE() << "writing a test file: " << std::strerror(errno);
    }
    ::lseek(file.get(), 0, SEEK_SET);
}

template <class Read>
std::string read_all(Read read)
{
    std::string text;
    std::array<char, 65536> buffer{};
    ssize_t got = 0;
    while ((got = read(buffer.data(), buffer.size(), text.size())) > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    EXPECT_EQ(got, 0) << std::strerror(errno);
    return text;
}

} // namespace

Fd file_with(std::string_view content)
{
    std::string path = temporary_path();
    Fd file(::mkstemp(path.data()));
    EXPECT_GE(file.get(), 0) << path << ": " << std::strerror(errno);
    ::unlink(path.c_str());
    fill(file, content);
    return file;
}

std::string contents(const Fd& file)
{
    return read_all([&file](char* into, std::size_t size, std::size_t offset) {
        return ::pread(file.get(), into, size, static_cast<off_t>(offset));
    });
}

std::string contents_until_end(const Fd& fd)
{
    return read_all([&fd](char* into, std::size_t size, std::size_t) { return ::read(fd.get(), into, size); });
}

NamedFile::NamedFile(std::string_view content) : path_(temporary_path())
{
    const Fd file(::mkstemp(path_.data()));
    EXPECT_GE(file.get(), 0) << path_ << ": " << std::strerror(errno);
    fill(file, content);
}

NamedFile::~NamedFile()
{
    ::unlink(path_.c_str());
}

Fd NamedFile::open(int flags) const
{
    Fd file(::open(path_.c_str(), flags));
    EXPECT_GE(file.get(), 0) << path_ << ": " << std::strerror(errno);
    return file;
}

std::string NamedFile::contents() const
{
    return harlune::test::contents(open(O_RDONLY));
}

} // namespace harlune::test
