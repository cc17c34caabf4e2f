// Writes each sample program as NAME.BAS, and the listing that LIST writes for it as NAME.LST,
// into the folder named.

#include "basic_samples.hpp"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool write(const std::string& path, const harlune::test::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "basic_samples: cannot write %s\n", path.c_str());
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: basic_samples FOLDER\n");
        return 2;
    }
    bool written = true;
    for (const harlune::test::BasicSample& sample : harlune::test::basic_samples()) {
        const std::string base = std::string(argv[1]) + '/' + sample.name;
        written = write(base + ".BAS", sample.saved) && written;
        written = write(base + ".LST", harlune::test::listing(sample.listed)) && written;
    }
    return written ? 0 : 1;
}
