// The C ABI that the page calls. The page asks for a block of the module's memory with
// harlune_alloc, writes its bytes there, calls a function on the block, reads the result back out
// of memory and gives the block back with harlune_free. A function whose result is more than the
// block changed in place returns a pointer to it in memory, for the page to read.
#include "convert.hpp"

#include <cstddef>
#include <cstdlib>
#include <span>

extern "C" {

[[clang::export_name("harlune_alloc")]] unsigned char* harlune_alloc(std::size_t size) noexcept
{
    return static_cast<unsigned char*>(std::malloc(size));
}

[[clang::export_name("harlune_free")]] void harlune_free(unsigned char* block) noexcept
{
    std::free(block);
}

// Converts size bytes at text in place, as the command line program converts its input.
[[clang::export_name("harlune_convert")]] void harlune_convert(unsigned char* text, std::size_t size) noexcept
{
    harlune::to_ascii({text, size});
}

// The name of the path that harlune_convert takes, ended by a 0 byte.
[[clang::export_name("harlune_path")]] const char* harlune_path() noexcept
{
    return harlune::conversion_paths().front().name;
}
}
