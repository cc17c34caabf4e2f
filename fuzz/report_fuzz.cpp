// Reports any bytes as the file that a front end is given: the first byte picks its name's ending
// (none, .atr, .xfd, .dcm, .zip), so that the rest is read as a loose file, a disk image or a zip.
// The sanitizers catch a read outside the bytes and libFuzzer an endless walk; the checks below
// catch rows out of tree order, a depth or a holder that is not its row's, an answer that names
// no image or zip, a listing on a file that is no SAVEd program, and a disk's name that is not
// one line.

#include "report.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

namespace {

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

constexpr std::array<std::string_view, 5> names = {"FILE", "DISK.ATR", "DISK.XFD", "DISK.DCM", "FILES.ZIP"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const harlune::Report report = harlune::report_file(names[data[0] % names.size()], std::span(data + 1, size - 1));
    check(!report.rows.empty() && report.rows[0].parent == harlune::no_row && report.rows[0].depth == 0);
    std::vector<std::size_t> within(report.rows.size());
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const harlune::ReportRow& row = report.rows[i];
        if (i != 0) {
            // Whatever holds a row comes before it, and is a folder, an image or a zip.
            check(row.parent < i && report.rows[row.parent].type != harlune::RowType::file);
            check(row.depth == report.rows[row.parent].depth + 1);
        }
        // The image or zip that holds it, through its folders.
        within[i] = i == 0                                             ? harlune::no_row
            : report.rows[row.parent].type == harlune::RowType::folder ? within[row.parent]
                                                                       : row.parent;
        const bool on_disk = within[i] != harlune::no_row && report.rows[within[i]].type == harlune::RowType::image;
        check(
            !on_disk || std::none_of(row.name.begin(), row.name.end(), [](char c) { return c == '\n' || c == '\t'; }));
        check(row.file.listing.has_value()
            == (row.type == harlune::RowType::file && row.file.kind == harlune::FileKind::saved));
        check(row.type != harlune::RowType::image || row.answer < report.images.size());
        check(row.type != harlune::RowType::zip || row.answer < report.zips.size());
    }
    return 0;
}
