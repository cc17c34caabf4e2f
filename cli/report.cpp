// The library's report of one input, as the command line's nodes, and the library's names for
// what is extracted.

#include "report.hpp"

#include <utility>

namespace harlune::cli {

namespace {

// The words of an image's answer, "" for what it lacks: a refused image holds no file system.
template <typename Enum>
std::string shown_unless_none(Enum value)
{
    return value == Enum{} ? std::string() : std::string(named(value).shown);
}

Node node_of(const harlune::Report& answer, const ReportRow& row)
{
    Node node;
    node.parent = row.parent == no_row ? no_parent : row.parent;
    node.depth = row.depth;
    node.parts = {row.name};
    node.bytes = row.bytes;
    node.modified = row.modified;
    node.damage = row.damage;
    node.role = row.role;
    switch (row.type) {
    case RowType::file:
        node.type = NodeType::file;
        node.kind = {row.file.kind, row.file.detail};
        break;
    case RowType::folder: node.type = NodeType::folder; break;
    case RowType::image: {
        const ImageAnswer& image = answer.images[row.answer];
        node.type = NodeType::image;
        node.error = image.why;
        node.damage = image.damage;
        node.container = shown_unless_none(image.container);
        node.file_system = shown_unless_none(image.file_system);
        node.density = image.density_shown;
        break;
    }
    case RowType::zip: {
        const ZipAnswer& zip = answer.zips[row.answer];
        node.type = NodeType::zip;
        node.error = zip.error;
        node.damage = zip.damage;
        break;
    }
    }
    return node;
}

} // namespace

Report report_of(std::string_view name, std::vector<unsigned char> bytes)
{
    Report report;
    report.input = std::move(bytes);
    report.answer = report_file(name, report.input);
    report.nodes.reserve(report.answer.rows.size());
    for (const ReportRow& row : report.answer.rows) {
        report.nodes.push_back(node_of(report.answer, row));
    }
    return report;
}

std::string path_in_input(const Report& report, std::size_t index)
{
    std::string path;
    for (const std::string& part : path_parts(report.answer, index, 0)) {
        path += (path.empty() ? "" : "/") + part;
    }
    return path;
}

BasicListing listing_of(const Node& file, BasicDialect asked)
{
    return list_basic_program(file.bytes, asked);
}

std::string NamePlace::take(std::string_view name)
{
    const WantedName wanted{std::string(name), Written::as_it_is, false};
    return take_names(place_, {&wanted, 1}).front();
}

std::string NamePlace::folder(std::string_view name)
{
    const auto known = folders_.find(std::string(name));
    if (known != folders_.end()) {
        return known->second;
    }
    std::string taken = take(name);
    folders_.emplace(std::string(name), taken);
    return taken;
}

std::string converted_name(std::string_view name)
{
    return with_suffix(name, Written::converted);
}

std::string unicode_name(std::string_view name)
{
    return with_suffix(name, Written::unicode);
}

std::string listing_name(std::string_view name)
{
    return with_suffix(name, Written::listing);
}

} // namespace harlune::cli
