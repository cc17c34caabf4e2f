// Reads any bytes as a disk image. The sanitizers catch a read outside the image and libFuzzer an
// endless walk; the checks below catch an answer that is neither an error nor a reading, and files
// that hold more bytes than the image (for a DCM archive, than the largest disk it can unpack to),
// which each sector read into one file at most rules out, a folder named by an entry that it
// cannot hold, a name longer than DOS's 8 and 3, a message that is not one line of text, an entry
// that holds no file to copy but holds bytes, and more free sectors in use than the image has.

#include "archive/dcm.hpp"
#include "disk/read.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const harlune::DiskImage disk = harlune::read_disk_image(std::span(data, size));
    const std::size_t largest = disk.container == "DCM" ? harlune::dcm_largest_image : size;
    if (disk.error.empty() == disk.file_system.empty()
        || (!disk.error.empty() && (!disk.entries.empty() || disk.free_sectors_in_use != 0))
        || disk.free_sectors_in_use > largest / 128) {
        std::abort();
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < disk.entries.size(); ++i) {
        const harlune::DiskEntry& entry = disk.entries[i];
        // A folder comes before what it holds, and is a folder.
        if ((entry.role != harlune::EntryRole::file_or_folder && (entry.is_folder || !entry.bytes.empty()))
            || (entry.is_folder && !entry.bytes.empty())
            || (entry.folder != harlune::top_folder && (entry.folder >= i || !disk.entries[entry.folder].is_folder))) {
            std::abort();
        }
        if (entry.name.size() > 12 || std::any_of(entry.damage.begin(), entry.damage.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20;
            })) {
            std::abort();
        }
        total += entry.bytes.size();
    }
    if (total > largest) {
        std::abort();
    }
    return 0;
}
