// What the file system's two seams share.

#include "files.hpp"

#include <initializer_list>

namespace harlune::cli {

std::string temporary_name(const std::string& name, unsigned long process, unsigned attempt)
{
    // A dot first keeps it out of ls and of globs; the name is cut to leave room in any system's
    // limit of 255 bytes.
    std::string temporary(1, '.');
    for (const std::string& part : {name.substr(0, 200), std::string(1, '.'), std::to_string(process),
             std::string(1, '-'), std::to_string(attempt)}) {
        temporary += part;
    }
    return temporary += ".tmp";
}

} // namespace harlune::cli
