// The disk writer through the Atari formats' module: a new disk of files, and files added to a copy
// of a disk image.
import { block, run } from './atari.js';
import { toAtascii } from './atari-text.js';

// Each file's bytes as they go onto the disk: a file with `text` (a form's id, 'unicode' or
// 'plain', or 'by_mark' for the one that its mark tells) is converted to ATASCII, with its
// problems named.
async function onDisk(atari, files) {
    const problems = [];
    const converted = [];
    for (const { name, bytes, text } of files) {
        if (!text) {
            converted.push({ name, bytes });
            continue;
        }
        const atascii = await toAtascii(atari, bytes, text);
        if (atascii.form === 'by_mark') {
            return { error: `${name} reads differently as the Unicode form and as plain text: say which it is.` };
        }
        problems.push(...atascii.problems.map((problem) => ({ name, ...problem })));
        converted.push({ name, bytes: atascii.atascii });
    }
    return { converted, problems };
}

// The files as the writer takes them: a line of each one's name and size, then their bytes.
const filesBlock = (lines, files) =>
    block([...lines, ...files.map(({ name, bytes }) => [name, String(bytes.length)])], files.map(({ bytes }) => bytes));

// A new disk of the files, each { name, bytes, text }: a DOS name (see dosNames), its bytes, and
// whether it is text to convert (see onDisk). format: an id of DiskLayout ('dos2', 'dos25',
// 'mydos'); container: one of DiskContainer ('atr', 'xfd').
// The image, or the error that says why none was made (then the image is empty), and the text
// files' problems.
export async function makeDisk(atari, files, { format = 'dos2', container = 'atr' } = {}) {
    const { error, converted, problems } = await onDisk(atari, files);
    if (error) return { error, image: new Uint8Array(0), problems: [] };
    const { records, data } = await run(atari, 'make_disk', filesBlock([[format, container]], converted));
    return { error: records.written[0].error, image: data, problems };
}

// The image with the files added, as makeDisk takes them; every other byte as it was. Or the
// error that says why they cannot be added (then the image is empty).
export async function addFiles(atari, imageBytes, files) {
    const { error, converted, problems } = await onDisk(atari, files);
    if (error) return { error, image: new Uint8Array(0), problems: [] };
    const { records, data } = await run(atari, 'add_files', [imageBytes, filesBlock([], converted)]);
    return { error: records.written[0].error, image: data, problems };
}
