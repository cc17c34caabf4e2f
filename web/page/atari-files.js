// What the Atari formats' module makes of a file: its kind (the one rule for the page and the
// lister, over the file's start), the files on a disk image, and a SAVEd program's listing.
import { answers, run } from './atari.js';

// A DCM archive is told by its first pass's header, this long.
const dcmHeader = 4;

// The dialects that the lister takes, by the number that the module takes them by; '' decides.
const dialects = ['', 'Atari BASIC', 'Turbo-BASIC XL'];

// The kind rule reads no more than this of a file (file_kind.hpp's kind_prefix).
const kindPrefix = 64 * 1024;

// An .ATR starts with its signature, a DCM archive with its first pass's header (looks_like_dcm
// in atari/dcm.hpp); an .XFD has no header, so it is told by its name. A file named as an image
// is read as one, so that one the reader cannot read says why instead of being converted as text.
export async function isDiskImage(atari, name, first) {
    if ((first[0] === 0x96 && first[1] === 0x02) || /\.(atr|xfd|dcm)$/i.test(name)) return true;
    return answers(atari, 'looks_like_dcm', first.subarray(0, dcmHeader));
}

// The image's folders and files in the directory's order, a folder before what it holds: each
// with the index of its folder among the entries (-1 at the top), its name, the date it was
// modified ('' when the disk keeps none), its bytes (what could be read) and its damage ('' when
// whole); the damage of the image as a whole ('' when none), or the error that stopped the reader.
export async function readDiskImage(atari, bytes) {
    const { lines: [[error, container, fileSystem, density, damage], ...rows], data } = await run(atari, 'read_disk_image', bytes);
    let end = 0;
    const entries = rows.map(([folder, name, type, modified, size, damage]) => {
        end += Number(size);
        return {
            folder: Number(folder),
            name,
            isFolder: type === 'folder',
            modified,
            bytes: data.subarray(end - Number(size), end),
            damage,
        };
    });
    return { error, container, fileSystem, density, damage, entries };
}

// A SAVEd program's listing, in ATASCII as LIST writes it, as the dialect asked for ('Atari
// BASIC' or 'Turbo-BASIC XL') or, without one, as its tokens call for; the dialect listed ('' when
// none is: a dialect that the lister does not know, and the listing empty), why, the dialects
// that its tokens allow (for "List as …"), and the problems found, each with its BASIC line or -1.
export async function listBasic(atari, bytes, dialect = '') {
    if (!dialects.includes(dialect)) throw new Error(`The lister does not know ${dialect}.`);
    const { lines: [[listed, reason, ...allowed], ...problems], data } =
        await run(atari, 'list_basic', bytes, dialects.indexOf(dialect));
    return {
        dialect: listed,
        reason,
        allowed,
        listing: data,
        problems: problems.map(([line, text]) => ({ line: Number(line), text })),
    };
}

// What a file holds, from its bytes (the whole file, or at least its first 64 KiB): kind is one
// of 'image', 'saved', 'binary', 'text' (ATASCII), 'pc' (text for a PC already) or 'data', and
// detail a short phrase for it. An .XFD image has no header: the page tells it by its name.
export async function kindOf(atari, bytes) {
    const { lines: [[kind, detail]] } = await run(atari, 'file_kind', bytes.subarray(0, kindPrefix));
    return { kind, detail };
}
