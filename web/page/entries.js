// An entry is one file to convert, loose, in a zip or on a disk image, and what became of it: its
// state, one of State. Its kind and what it holds are the report's (atari-files.js); the rows and
// the counts read nothing else.
import { listBasic } from './atari-files.js';
import { chunkSize } from './convert.js';
import { isReadable } from './kinds.js';
import { partsBelow } from './images.js';

// What became of an entry, as its row's data-state says too.
export const State = Object.freeze({
    waiting: 'waiting',
    converted: 'converted',
    // A SAVEd program listed, then converted.
    listed: 'listed',
    // Not Atari text: converted only when asked.
    flagged: 'flagged',
    // Nothing in it to convert.
    empty: 'empty',
    // On a disk, and only partly read.
    damaged: 'damaged',
    // It could not be read.
    error: 'error',
});

/**
 * What the report answered of a file: its kind, a phrase for it, the advice of a kind not
 * converted unasked, the form that a PC's text's mark tells, and a SAVEd program's listing.
 * @typedef {{ kind: string, detail: string, advice: string, mark: string,
 *     listing: import('./atari-files.js').Listing | undefined }} Answer
 */

const answerOf = ({ kind, detail, advice, mark, listing }) => ({ kind, detail, advice, mark, listing });

// A file picked or dropped, or found in a zip: path is where it was, its last part its name;
// shown is its path as its row shows it, title as the preview names it.
export function looseEntry(blob, path, modified, row = undefined) {
    const parts = path.split('/');
    return {
        blob, bytes: undefined, size: blob.size, path, shown: path, title: path,
        name: parts.at(-1), image: null, modified, damage: row?.damage ?? '', state: State.waiting, names: {},
        ...(row ? answerOf(row) : {}),
    };
}

// A file in a zip: its bytes, as the module unpacked them.
export function memberEntry(row, path, modified) {
    const entry = looseEntry(new Blob([row.bytes]), path, modified, row);
    entry.bytes = row.bytes;
    return entry;
}

// A file on a disk image, the row `at` of its rows: its own name as shown, and its depth; its path
// is made only when asked for (pathOf). Its Blob is made when first asked for: most are converted
// from the bytes read and never downloaded as they are.
export function diskEntry(image, at, modified) {
    const row = image.rows[at];
    let blob;
    return {
        bytes: row.bytes,
        get blob() {
            blob ??= new Blob([row.bytes]);
            return blob;
        },
        size: row.bytes.length,
        shown: row.name,
        name: row.name,
        depth: row.depth,
        row: at,
        image,
        modified,
        // The date as the disk keeps it, '' when it keeps none.
        diskDate: row.modified,
        damage: row.damage,
        role: row.role,
        state: State.waiting,
        names: {},
        ...answerOf(row),
    };
}

// An entry's folders on its disk and its own name, made when a download or a zip needs them.
export const diskParts = (entry) => partsBelow(entry.image.rows, entry.row);

// Where an entry is: a loose one's path, or a disk's file's, its image's path, its folders and its name.
export const pathOf = (entry) => (entry.image ? [entry.image.path, ...diskParts(entry)].join('/') : entry.path);

// What the conversion reads: the file's Blob, or for a file on a disk or in a zip its bytes, sliced
// as a Blob is, so that no Blob need be made of them.
function sourceOf(entry) {
    const { bytes } = entry;
    if (!bytes) return entry.blob;
    return { size: bytes.length, slice: (start, end) => ({ arrayBuffer: async () => bytes.slice(start, end).buffer }) };
}

// The converted text, as entry.converted: a Blob, or bytes of which a Blob is made when first
// asked for, since most are never downloaded and each Blob costs the browser a call.
function keepConverted(entry, converted) {
    let blob = converted instanceof Blob ? converted : undefined;
    Object.defineProperty(entry, 'converted', {
        configurable: true,
        enumerable: true,
        get: () => {
            blob ??= new Blob([converted], { type: 'text/plain' });
            return blob;
        },
    });
}

// A listing converted: as one chunk, or a Blob of chunks where it is longer.
const convertListing = async (converter, listing, blob) =>
    (listing.length <= chunkSize ? converter.convertChunk(listing) : converter.convert(blob));

// The names that an entry's downloads take, by what they are: each that it lacks, taken now.
async function nameEntry(entry, take, forms) {
    const missing = forms.filter((form) => !entry.names[form]);
    const names = await take(missing.map((form) => ({ name: entry.name, form, yields: yields(entry) })));
    missing.forEach((form, i) => {
        entry.names[form] = names[i];
    });
}

// A damaged entry, or what an unfinished write left, takes its name after the whole file of that name.
export const yields = (entry) => Boolean(entry.damage) || entry.role === 'unfinished_write';

// The downloads of an entry converted as it is (anyway, or as text), and of one listed.
export const convertedForms = (entry) => ['converted', ...(entry.kind === 'text' ? ['unicode'] : [])];
export const listedForms = ['listing', 'converted', 'unicode'];

export const isZippable = (entry, readableOnly) =>
    (entry.state === State.converted || entry.state === State.listed) && (!readableOnly || isReadable(entry.kind));

// Converts an Atari text; takes a SAVEd program's listing, then converts it; converts any other
// kind only when asked (anyway), and offers it as it is. Its kind is the report's. A damaged file
// is offered as read, and nothing more. first, if given, is the file's first chunk, already read.
// Sets entry.state, or throws.
export async function convertEntry(entry, { converter, take }, { first = undefined, anyway = false, onProgress = undefined } = {}) {
    if (entry.damage) {
        if (entry.size) await nameEntry(entry, take, ['as_it_is']);
        entry.state = State.damaged;
        return;
    }
    if ((entry.kind === 'text' || anyway) && entry.size > 0) {
        first ??= entry.bytes?.subarray(0, chunkSize) ?? new Uint8Array(await entry.blob.slice(0, chunkSize).arrayBuffer());
        // A file of one chunk is kept as bytes, a larger one as a Blob of chunks.
        keepConverted(entry, entry.size <= first.length ? converter.convertChunk(first) : await converter.convert(sourceOf(entry), onProgress, first));
        await nameEntry(entry, take, convertedForms(entry));
        entry.state = State.converted;
    } else if (entry.kind === 'saved' && entry.listing?.listing.length) {
        const { listing } = entry.listing;
        entry.listed = { ...entry.listing, listing: new Blob([listing]) };
        keepConverted(entry, await convertListing(converter, listing, entry.listed.listing));
        await nameEntry(entry, take, listedForms);
        entry.state = State.listed;
    } else {
        if (entry.kind === 'pc' || entry.kind === 'data' || entry.image) await nameEntry(entry, take, ['as_it_is']);
        entry.state = entry.size === 0 ? State.empty : State.flagged;
    }
}

// Lists a SAVEd program again, or for the first time, as a dialect that its tokens allow; the
// downloads of one listed before keep their names, and its Unicode form is made again when next
// asked for.
export async function listAgain(entry, { converter, atari, take }, dialect) {
    const bytes = entry.bytes ?? new Uint8Array(await entry.blob.arrayBuffer());
    const listed = await listBasic(atari, bytes, dialect);
    entry.listed = { ...listed, listing: new Blob([listed.listing]) };
    keepConverted(entry, await convertListing(converter, listed.listing, entry.listed.listing));
    entry.unicode = undefined;
    await nameEntry(entry, take, listedForms);
    entry.state = State.listed;
}
