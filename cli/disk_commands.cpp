// make and add: files from this computer onto an Atari disk, by the library's writer, which alone
// decides what fits and what it refuses. A new image is written beside its place, flushed, then
// renamed into place, so that a crash or a full disk leaves what was there before whole.

#include "commands.hpp"
#include "files.hpp"
#include "say.hpp"

#include "disk/read.hpp"
#include "file_kind.hpp"
#include "named_choices.hpp"
#include "writer/disk_writer.hpp"
#include "writer/dos_names.hpp"

#include <array>
#include <vector>

namespace harlune::cli {

namespace {

constexpr std::array<Option, 5> make_options{
    {{"-o", true}, {"--format", true}, {"--xfd"}, {"--text"}, {"--form", true}}};
constexpr std::array<Option, 3> add_options{{{"-o", true}, {"--text"}, {"--form", true}}};

// The files given, read whole, with the DOS names proposed for them, and their bytes as they go
// onto the disk: a PC's text converted to ATASCII where --text is given.
struct Files {
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<std::string> wanted; // each file's own name
    std::vector<std::string> names;
    bool read = true;

    // Each file that took a DOS name other than its own, said once the image is written.
    void say_names() const
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != wanted[i]) {
                say(escaped(wanted[i]), "written as " + names[i]);
            }
        }
    }

    [[nodiscard]] std::vector<FileToWrite> to_write() const
    {
        std::vector<FileToWrite> files;
        for (std::size_t i = 0; i < names.size(); ++i) {
            files.push_back({names[i], bytes[i]});
        }
        return files;
    }
};

Files read_files(
    std::span<const std::string> paths, const std::vector<std::string>& taken, const Parsed& parsed, TextForm form)
{
    Files files;
    for (const std::string& path : paths) {
        ReadFile read = read_file(path);
        if (read.error != 0) {
            say(escaped(path), error_text(read.error));
            files.read = false;
            continue;
        }
        if (parsed.has("--text") && file_kind(read.bytes).kind == FileKind::pc) {
            std::optional<std::vector<unsigned char>> converted = converted_text(escaped(path), read.bytes, form, true);
            if (!converted) {
                files.read = false;
                continue;
            }
            read.bytes = std::move(*converted);
        }
        files.bytes.push_back(std::move(read.bytes));
        files.wanted.emplace_back(base_name(path));
    }
    files.names = dos_names(files.wanted, taken);
    return files;
}

// The form that --form names for --text, which it is for alone.
std::optional<TextForm> text_form(const Parsed& parsed, const Command& command)
{
    if (parsed.has("--form") && !parsed.has("--text")) {
        wrong_usage(command, "--form says how --text reads a text: give both");
        return std::nullopt;
    }
    return form_named(parsed, command);
}

// Writes image to path durably, replacing what is there only where replace is set.
int write_image(const std::string& path, std::span<const unsigned char> image, bool replace)
{
    const SplitPath split = split_path(path);
    OpenedFolder folder = open_folder(split.folder, false);
    int error = folder.error;
    if (error == 0) {
        error = write_file(folder.folder, split.name, image, {.replace = replace, .durable = true});
    }
    if (error != 0) {
        say(escaped(path),
            error == EEXIST ? "there is a file of that name already: give a new one" : error_text(error));
        return status_failed;
    }
    return status_ok;
}

int run_make(const Parsed& parsed)
{
    const std::optional<std::string> output = parsed.value("-o");
    const std::optional<DiskLayout> layout = by_id<DiskLayout>(parsed.value("--format").value_or("dos2"));
    if (!output) {
        return wrong_usage(make_command, "-o NEW names the disk to make");
    }
    if (!layout) {
        return wrong_usage(make_command,
            "no format " + escaped(*parsed.value("--format")) + ": the formats are dos2, dos25 and mydos");
    }
    const std::optional<TextForm> form = text_form(parsed, make_command);
    if (!form) {
        return status_usage;
    }
    if (read_file(*output).error != ENOENT) {
        say(escaped(*output), "there is a file of that name already: give a new one");
        return status_failed;
    }
    const Files files = read_files(parsed.operands, {}, parsed, *form);
    if (!files.read) {
        return status_failed;
    }
    const WrittenImage made
        = make_disk(files.to_write(), *layout, parsed.has("--xfd") ? DiskContainer::xfd : DiskContainer::atr);
    if (!made.error.empty()) {
        say(escaped(*output), made.error);
        return status_failed;
    }
    const int status = write_image(*output, made.image, false);
    if (status == status_ok) {
        files.say_names();
    }
    return status;
}

int run_add(const Parsed& parsed)
{
    const std::optional<TextForm> form = text_form(parsed, add_command);
    if (!form) {
        return status_usage;
    }
    const std::string& image_path = parsed.operands.front();
    ReadFile image = read_file(image_path);
    if (image.error != 0) {
        say(escaped(image_path), error_text(image.error));
        return status_failed;
    }
    // Asked first, as the page asks before it offers to add: what the writer refuses is refused
    // before any file is read, and what it warns of is said.
    const DiskImage read = read_disk_image(image.bytes);
    const AddAnswer answer = why_cannot_add(image.bytes, read);
    if (answer.refusal != AddRefusal::none) {
        say(escaped(image_path), answer.reason);
        return status_failed;
    }
    if (!answer.warning.empty()) {
        say(escaped(image_path), answer.warning);
    }
    // The names at the top of the disk, which the new files' names must differ from.
    std::vector<std::string> taken;
    for (const DiskEntry& entry : read.entries) {
        if (entry.folder == top_folder) {
            taken.push_back(entry.name);
        }
    }
    const Files files = read_files(std::span(parsed.operands).subspan(1), taken, parsed, *form);
    if (!files.read) {
        return status_failed;
    }
    const WrittenImage added = add_files(image.bytes, files.to_write());
    if (!added.error.empty()) {
        say(escaped(image_path), added.error);
        return status_failed;
    }
    const std::optional<std::string> output = parsed.value("-o");
    const int status
        = output ? write_image(*output, added.image, false) : write_image(real_path(image_path), added.image, true);
    if (status == status_ok) {
        files.say_names();
    }
    return status;
}

} // namespace

const Command make_command{"make",
    "make -o NEW [--format dos2|dos25|mydos] [--xfd] [--text [--form unicode|plain]] FILE...",
    "a new Atari disk of the files",
    "Makes a new disk image NEW of the files, each named as DOS names a file (the new names are\n"
    "said on standard error once it is written). Refused, with nothing written, where NEW is there\n"
    "already or the files do not fit.\n\n"
    "  -o NEW                     the image to make\n"
    "  --format dos2|dos25|mydos  DOS 2.0S single density (the default), DOS 2.5 enhanced\n"
    "                             density, or MyDOS double density\n"
    "  --xfd                      an XFD image, without the ATR header\n"
    "  --text                     a PC's text converted to ATASCII, by its {ATASCII} mark\n"
    "  --form unicode|plain       with --text: read every such text in this form\n",
    make_options, 1, any_number, run_make};

const Command add_command{"add", "add [-o OUT] [--text [--form unicode|plain]] IMAGE FILE...",
    "files added to an Atari disk",
    "Adds the files to the disk image IMAGE, in place, or with -o into a new image OUT, leaving\n"
    "IMAGE as it was. In place, the new image is written beside IMAGE, flushed to the disk and\n"
    "renamed over it, so that a crash or a full disk leaves the old image whole. Refused, with the\n"
    "reason, where the disk cannot take the files as DOS would write them. A file whose DOS name\n"
    "is taken gets a number; the new names are said on standard error once it is written.\n\n"
    "  -o OUT                 write the new image to OUT, a name that no file has yet\n"
    "  --text                 a PC's text converted to ATASCII, by its {ATASCII} mark\n"
    "  --form unicode|plain   with --text: read every such text in this form\n",
    add_options, 2, any_number, run_add};

} // namespace harlune::cli
