// An entry is one file to convert, loose or on a disk image, and what became of it: its state, one
// of State. The rows and the counts read nothing else.
import { kindOf, listBasic } from './atari-files.js';
import { chunkSize } from './convert.js';
import { isReadable } from './kinds.js';
import { shownPart } from './images.js';
import { convertedName, listingName, unicodeName } from './names.js';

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

// A file picked or dropped, or found in a zip: path is where it was, parts its folders and name;
// shown is its path as its row shows it, title as the preview names it.
export function looseEntry(blob, path, modified) {
    const parts = path.split('/');
    return {
        blob, size: blob.size, path, shown: path, title: path, name: parts.at(-1), parts, image: null, modified, damage: '', state: State.waiting, names: {},
    };
}

// A file on a disk image: parts its folders on the disk and its name; its own name on the disk,
// as a download, is taken from the place at once. Its Blob is made when first asked for: most are
// converted from the bytes read and never downloaded as they are.
export function diskEntry(found, image, parts, modified, take) {
    let blob;
    return {
        bytes: found.bytes,
        get blob() {
            blob ??= new Blob([found.bytes]);
            return blob;
        },
        size: found.bytes.length,
        path: `${image.path}/${parts.join('/')}`,
        shown: parts.map(shownPart).join('/'),
        title: `${image.path}/${parts.map(shownPart).join('/')}`,
        name: found.name,
        parts: [...image.parts, ...parts],
        diskParts: parts,
        image,
        modified,
        // The date as the disk keeps it, '' when it keeps none.
        diskDate: found.modified,
        damage: found.damage,
        state: State.waiting,
        names: { asItIs: take(found.name) },
    };
}

// What the conversion reads: the file's Blob, or for a file on a disk its bytes, sliced as a
// Blob is, so that no Blob need be made of them.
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

// Text for a PC and data, not converted, are offered as they are; a file on a disk has its name for
// that already.
function offerAsItIs(entry, state, take) {
    if (entry.kind === 'pc' || entry.kind === 'data') entry.names.asItIs ??= take(entry.name);
    entry.state = state;
}

export const isZippable = (entry, readableOnly) =>
    (entry.state === State.converted || entry.state === State.listed) && (!readableOnly || isReadable(entry.kind));

// Converts an Atari text; lists a SAVEd program, then converts its listing; converts any other kind
// only when asked (anyway), and offers it as it is. Its kind is the formats' module's (one rule
// for the page and the lister). A damaged file is offered as read, and nothing more. first, if
// given, is the file's first chunk, already read. Sets entry.state, or throws.
export async function convertEntry(entry, { converter, atari, take }, { first, anyway = false, onProgress } = {}) {
    if (entry.size === 0 && entry.damage) {
        entry.state = State.damaged;
        return;
    }
    first ??= entry.bytes?.subarray(0, chunkSize) ?? new Uint8Array(await entry.blob.slice(0, chunkSize).arrayBuffer());
    const blob = sourceOf(entry);
    if (!entry.kind) ({ kind: entry.kind, detail: entry.kindDetail } = await kindOf(atari, first));
    if (entry.damage) {
        entry.state = State.damaged;
    } else if ((entry.kind === 'text' || anyway) && entry.size > 0) {
        // A file of one chunk is kept as bytes, a larger one as a Blob of chunks.
        keepConverted(entry, entry.size <= first.length ? converter.convertChunk(first) : await converter.convert(blob, onProgress, first));
        entry.names.converted ??= take(convertedName(entry.name));
        if (entry.kind === 'text') entry.names.unicode ??= take(unicodeName(entry.name));
        entry.state = State.converted;
    } else if (entry.kind === 'saved' && entry.size <= chunkSize) {
        // A SAVEd program is far smaller than a chunk: its addresses are 16 bits.
        const { dialect, reason, allowed, listing, problems } = await listBasic(atari, first);
        entry.problems = problems;
        if (!listing.length) {
            offerAsItIs(entry, State.flagged, take);
            return;
        }
        entry.listed = { dialect, reason, allowed, listing: new Blob([listing]) };
        keepConverted(entry, listing.length <= chunkSize ? converter.convertChunk(listing) : await converter.convert(entry.listed.listing));
        entry.names.listing ??= take(listingName(entry.name));
        entry.names.converted ??= take(convertedName(entry.name));
        entry.names.unicode ??= take(unicodeName(entry.name));
        entry.state = State.listed;
    } else {
        offerAsItIs(entry, entry.size === 0 ? State.empty : State.flagged, take);
    }
}

// Lists a listed SAVEd program again, as another dialect that its tokens allow; its downloads keep
// their names, and its Unicode form is made again when next asked for.
export async function listAgain(entry, { converter, atari }, dialect) {
    const bytes = entry.bytes ?? new Uint8Array(await entry.blob.arrayBuffer());
    const { reason, allowed, listing, problems } = await listBasic(atari, bytes, dialect);
    entry.problems = problems;
    entry.listed = { dialect, reason, allowed, listing: new Blob([listing]) };
    keepConverted(entry, listing.length <= chunkSize ? converter.convertChunk(listing) : await converter.convert(entry.listed.listing));
    entry.unicode = undefined;
}
