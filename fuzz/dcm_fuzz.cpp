// Unpacks any bytes that start as a DCM archive. The sanitizers catch a read outside the archive
// and libFuzzer an endless walk; the checks below catch sectors that are not whole, more than the
// largest disk, and more sectors decoded than the archive has records for (each takes a byte at
// least).

#include "archive/dcm.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> archive(data, size);
    if (!harlune::looks_like_dcm(archive)) {
        return 0;
    }
    const harlune::UnpackedDcm unpacked = harlune::unpack_dcm(archive);
    if ((unpacked.sector_size != 128 && unpacked.sector_size != 256)
        || unpacked.sectors.size() % unpacked.sector_size != 0 || unpacked.sectors.size() > harlune::dcm_largest_image
        || unpacked.sectors_decoded > size) {
        std::abort();
    }
    return 0;
}
