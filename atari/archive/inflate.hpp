// Raw DEFLATE, as zip stores it (no zlib or gzip wrapper around it), decoded as RFC 1951 describes
// it: stored blocks, and blocks in the fixed Huffman code or in a code that the block gives.
// Whatever the bytes, it reads only inside them, always ends, and never holds more than the limit.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace harlune {

struct Inflated {
    std::vector<unsigned char> bytes; // what was decoded, up to the end of the last block or where it stopped
    // Why it stopped before the end of its last block, in plain words ("invalid distance", "the data
    // ends before its last block does"); empty when it ended there.
    std::string error;
    bool past_limit = false; // it stopped because the bytes would have passed the limit
    std::size_t used = 0; // how many bytes of the input it took, to the end of its last block
};

// Decodes at most `limit` bytes. `expected`, the size that the caller was told, only sizes the first
// allocation, which is never more than the limit or than the input can decode to.
Inflated inflate(std::span<const unsigned char> deflated, std::size_t limit, std::size_t expected);

} // namespace harlune
