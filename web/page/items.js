// One item of a pick or drop, opened: a zip, each of its files opened in turn; a disk image, its
// files listed and converted; or a file, converted. Each row is shown as soon as it is ready.
import { isDiskImage, readDiskImage } from './atari-files.js';
import { messageOf } from './dom.js';
import { State, convertEntry, diskEntry, looseEntry } from './entries.js';
import { dateOf, refusal, treeOrder } from './images.js';
import { addRow, moveBar } from './pace.js';
import { firstChunk, whole } from './reading.js';
import { renderEntry, renderImage } from './rows.js';
import { ZipRefused, isZip, limits, unpack } from './unzip.js';

/**
 * A batch as it runs (batch.js): the page (see main.js), the batch (its entries, and how many of
 * its items wait), the list that it adds to, its rows waiting to join the list, its progress bar,
 * and the bytes of its items done before the one open now.
 * @typedef {{ page: object, batch: object, list: object, rows: object, progress: object, done: number }} Run
 */

// A batch runs while it is the page's current one: a newer one supersedes it.
export const isLive = ({ page, batch }) => page.current === batch;

const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

// The entry's row, drawn; or, where that fails, the row of its error.
function showEntry(run, entry) {
    try {
        return renderEntry(entry, run.page.view);
    } catch (error) {
        entry.state = State.error;
        entry.error = `The page could not show it: ${messageOf(error)}`;
        return renderEntry(entry, run.page.view);
    }
}

async function convertIn(run, entry, first, onProgress) {
    try {
        await convertEntry(entry, { ...run.page.tools, take: run.list.take }, { first, onProgress });
    } catch (error) {
        entry.state = State.error;
        entry.error = messageOf(error);
    }
}

// A waiting entry of the list, converted now, its row drawn again.
export async function convertWaiting(run, entry) {
    await convertIn(run, entry);
    showEntry(run, entry);
}

function addEntries(run, entries) {
    run.list.entries.push(...entries);
    run.batch.entries.push(...entries);
}

// A disk image or a zip that is not opened, and why, in the list and in a row of its own.
function refuse(run, path, refused, isZipFile = false) {
    const container = { path, refused, isZip: isZipFile };
    run.list.containers.push(container);
    addRow(run.rows, renderImage(container, run.page.view));
}

// An item whose first chunk could not be read: its entry says why.
export function openUnread(run, item, error) {
    const entry = looseEntry(item.blob, item.path, item.modified);
    Object.assign(entry, { state: State.error, error: messageOf(error) });
    addEntries(run, [entry]);
    addRow(run.rows, showEntry(run, entry));
}

// The image that the reader read from item (named name), with an entry for each of its files,
// each named in the list's place for names, then the name of its zip.
function imageOf(run, item, name, read) {
    const image = {
        path: item.path,
        parts: item.path.split('/'),
        fileSystem: read.fileSystem,
        density: read.density,
        damage: read.damage,
        tree: treeOrder(read.entries),
        // Read again when files are added to it, from the file as it was dropped.
        source: { blob: item.blob, size: item.blob.size },
    };
    for (const each of image.tree) {
        if (!each.entry.isFolder) {
            each.file = diskEntry(each.entry, image, each.parts, dateOf(each.entry.modified) ?? item.modified, run.list.take);
        }
    }
    image.files = image.tree.filter((each) => each.file).map((each) => each.file);
    image.zipName = run.list.take(`${name}.zip`);
    return image;
}

async function openImage(run, item, name, bytes) {
    let read;
    try {
        read = await readDiskImage(run.page.tools.atari, bytes);
    } catch (error) {
        return refuse(run, item.path, `The page could not read this disk image: ${messageOf(error)}`);
    }
    if (read.error) return refuse(run, item.path, refusal(read));
    const image = imageOf(run, item, name, read);
    run.list.containers.push(image);
    addEntries(run, image.files);
    addRow(run.rows, renderImage(image, run.page.view));
    for (const entry of image.files) {
        if (!isLive(run)) return;
        await convertWaiting(run, entry);
    }
}

// Each file of the zip in bytes opened as an item of its own, within budget, which the zips
// inside it share.
async function openZip(run, item, bytes, depth, budget) {
    let files;
    try {
        files = unpack(bytes, budget).sort(byPath);
    } catch (error) {
        if (!(error instanceof ZipRefused)) throw error;
        return refuse(run, item.path, `The page did not open this zip: ${error.message}. Unpack it on this computer, and drop the files that you need.`, true);
    }
    if (!files.length) return refuse(run, item.path, 'A zip with no files in it: there is nothing to convert.', true);
    for (const file of files) {
        if (!isLive(run)) return;
        const inner = { blob: file.blob, path: `${item.path}/${file.path}`, modified: item.modified };
        let first;
        try {
            first = await firstChunk(file.blob);
        } catch (error) {
            return refuse(run, item.path, `The page could not unpack this zip: ${messageOf(error)}`, true);
        }
        await openItem(run, inner, first, depth + 1, budget);
    }
}

// Why a zip inside depth others, or one this large, is not opened; none when it is.
function zipRefusal(item, depth) {
    if (depth >= limits.depth) {
        return `A zip inside ${depth} other zips: the page opens zips only ${limits.depth} deep. Unpack the outer ones, and drop this one.`;
    }
    if (item.blob.size > limits.bytes) {
        return `The page did not open this zip: it is larger than ${limits.bytes >> 20} MiB. Unpack it on this computer, and drop the files that you need.`;
    }
    return undefined;
}

// One item ({ blob, path, modified }), whose first chunk is read: a zip, a disk image or a file,
// depth zips deep. A file that no zip holds moves the progress bar as it is converted.
export async function openItem(run, item, first, depth = 0, budget = undefined) {
    const name = item.path.split('/').pop();
    if (isZip(name, first)) {
        const refused = zipRefusal(item, depth);
        if (refused) return refuse(run, item.path, refused, true);
        return openZip(run, item, await whole(item.blob, first), depth, budget ?? { ...limits });
    }
    if (await isDiskImage(run.page.tools.atari, name, first)) return openImage(run, item, name, await whole(item.blob, first));
    const entry = looseEntry(item.blob, item.path, item.modified);
    addEntries(run, [entry]);
    await convertIn(run, entry, first, depth ? undefined : (done) => isLive(run) && moveBar(run.progress, run.done + done));
    addRow(run.rows, showEntry(run, entry));
}
