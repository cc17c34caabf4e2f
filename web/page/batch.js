// One pick or drop: its files read a few ahead, in order; each zip opened and each disk image read,
// and every file converted, its row shown as soon as it is ready, the rows added to the list
// together. A newer batch supersedes this one: this one then stops, leaving its files that wait
// to the newer one, and no longer moves the progress bar.
import { isDiskImage, readDiskImage } from './atari-files.js';
import { chunkSize } from './convert.js';
import { messageOf } from './dom.js';
import { State, convertEntry, diskEntry, looseEntry } from './entries.js';
import { dateOf, refusal, treeOrder } from './images.js';
import { renderEntry, renderImage } from './rows.js';
import { ZipRefused, isZip, limits, unpack } from './unzip.js';

const readAheadCount = 8;
// Rows are added to the list at most this often, in milliseconds.
const addEvery = 100;

// A file that fits in a chunk is read whole, with no slice: each slice costs the browser a call.
const firstChunk = async (blob) => new Uint8Array(await (blob.size <= chunkSize ? blob : blob.slice(0, chunkSize)).arrayBuffer());
const whole = async (blob, first) => (blob.size <= first.length ? first : new Uint8Array(await blob.arrayBuffer()));
const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

// The first chunk of each item, or the error met reading it, in the items' order, with up to
// `count` reads under way.
async function* readAhead(items, count) {
    const reading = [];
    let next = 0;
    const start = () => {
        const item = items[next++];
        reading.push(firstChunk(item.blob).then((first) => ({ item, first }), (error) => ({ item, error })));
    };
    while (next < items.length && reading.length < count) start();
    while (reading.length) {
        const read = await reading.shift();
        if (next < items.length) start();
        yield read;
    }
}

// Whether the page is due to be drawn again, last drawn at `drawn` in a batch begun at `started`:
// after addEvery milliseconds, or a tenth of the time the batch has taken when that is longer.
// Each drawing costs time in proportion to the list, so that they must become rarer as it grows
// for the whole to cost time in proportion to its rows.
function due(drawn, started) {
    const now = performance.now();
    return now - drawn >= Math.max(addEvery, (now - started) / 10);
}

// Rows waiting to join the list, added together when due; the first at once.
function rowQueue(list, started) {
    const waiting = document.createDocumentFragment();
    let added = -Infinity;
    const flush = () => {
        list.append(waiting);
        added = performance.now();
    };
    return {
        add(row) {
            waiting.append(row);
            if (due(added, started)) flush();
        },
        flush,
    };
}

// The bar shows once the batch has taken addEvery milliseconds, and moves when due: a quick batch
// need not wait for it to be drawn.
function progressBar(bar, total, live, started) {
    bar.max = Math.max(total, 1);
    bar.value = 0;
    let moved = started;
    return {
        at(value) {
            if (!live() || !due(moved, started)) return;
            bar.value = value;
            bar.hidden = false;
            moved = performance.now();
        },
        end: () => live() && (bar.hidden = true),
    };
}

// Runs the batch of items ({ blob, path, modified }) for page (see main.js); its end goes to
// page.finish, unless a newer batch superseded it.
export async function runBatch(items, page) {
    const previous = page.current;
    const batch = { entries: [], remaining: items.length, live: () => page.current === batch };
    page.current = batch;
    const abandoned = previous?.remaining ?? 0;
    const leftovers = page.list.entries.filter((entry) => entry.state === State.waiting);
    const { list, view } = page;
    const started = performance.now();
    const rows = rowQueue(view.files, started);
    const progress = progressBar(view.progress, items.reduce((sum, { blob }) => sum + blob.size, 0), batch.live, started);
    if (view.status.textContent) view.status.textContent = '';
    let at = 0;

    const show = (entry) => {
        try {
            return renderEntry(entry, view);
        } catch (error) {
            entry.state = State.error;
            entry.error = `The page could not show it: ${messageOf(error)}`;
            return renderEntry(entry, view);
        }
    };
    const convert = async (entry, first, onProgress) => {
        try {
            await convertEntry(entry, { ...page.tools, take: list.take }, { first, onProgress });
        } catch (error) {
            entry.state = State.error;
            entry.error = messageOf(error);
        }
    };
    const addEntries = (entries) => {
        list.entries.push(...entries);
        batch.entries.push(...entries);
    };
    const refuse = (path, refused, isZipFile = false) => {
        const container = { path, refused, isZip: isZipFile };
        list.containers.push(container);
        rows.add(renderImage(container, view));
    };

    const openImage = async (item, name, bytes) => {
        let read;
        try {
            read = await readDiskImage(page.tools.atari, bytes);
        } catch (error) {
            return refuse(item.path, `The page could not read this disk image: ${messageOf(error)}`);
        }
        if (read.error) return refuse(item.path, refusal(read));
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
                each.file = diskEntry(each.entry, image, each.parts, dateOf(each.entry.modified) ?? item.modified, list.take);
            }
        }
        image.files = image.tree.filter((each) => each.file).map((each) => each.file);
        image.zipName = list.take(`${name}.zip`);
        list.containers.push(image);
        addEntries(image.files);
        rows.add(renderImage(image, view));
        for (const entry of image.files) {
            if (!batch.live()) return;
            await convert(entry);
            show(entry);
        }
    };

    const openZip = async (item, bytes, depth, budget) => {
        let files;
        try {
            files = unpack(bytes, budget).sort(byPath);
        } catch (error) {
            if (!(error instanceof ZipRefused)) throw error;
            return refuse(item.path, `The page did not open this zip: ${error.message}. Unpack it on this computer, and drop the files that you need.`, true);
        }
        if (!files.length) return refuse(item.path, 'A zip with no files in it: there is nothing to convert.', true);
        for (const file of files) {
            if (!batch.live()) return;
            const inner = { blob: file.blob, path: `${item.path}/${file.path}`, modified: item.modified };
            let first;
            try {
                first = await firstChunk(file.blob);
            } catch (error) {
                return refuse(item.path, `The page could not unpack this zip: ${messageOf(error)}`, true);
            }
            await open(inner, first, depth + 1, budget);
        }
    };

    // One item: a zip, a disk image or a file.
    const open = async (item, first, depth = 0, budget = undefined) => {
        const name = item.path.split('/').pop();
        if (isZip(name, first)) {
            if (depth >= limits.depth) {
                return refuse(item.path, `A zip inside ${depth} other zips: the page opens zips only ${limits.depth} deep. Unpack the outer ones, and drop this one.`, true);
            }
            if (item.blob.size > limits.bytes) {
                return refuse(item.path, `The page did not open this zip: it is larger than ${limits.bytes >> 20} MiB. Unpack it on this computer, and drop the files that you need.`, true);
            }
            return openZip(item, await whole(item.blob, first), depth, budget ?? { ...limits });
        }
        if (await isDiskImage(page.tools.atari, name, first)) return openImage(item, name, await whole(item.blob, first));
        const entry = looseEntry(item.blob, item.path, item.modified);
        addEntries([entry]);
        await convert(entry, first, depth ? undefined : (done) => progress.at(at + done));
        rows.add(show(entry));
    };

    try {
        for await (const { item, first, error } of readAhead(items, readAheadCount)) {
            if (!batch.live()) return;
            --batch.remaining;
            try {
                if (error) {
                    const entry = looseEntry(item.blob, item.path, item.modified);
                    Object.assign(entry, { state: State.error, error: messageOf(error) });
                    addEntries([entry]);
                    rows.add(show(entry));
                } else {
                    await open(item, first);
                }
            } catch (failure) {
                page.report(failure);
            }
            at += item.blob.size;
            progress.at(at);
        }
        for (const entry of leftovers) {
            if (!batch.live()) return;
            if (entry.state !== State.waiting) continue;
            await convert(entry);
            show(entry);
        }
    } finally {
        // Unless the list was cleared meanwhile.
        if (page.list === list) rows.flush();
    }
    if (!batch.live()) return;
    progress.end();
    // What the person does not wait for comes after the rows are drawn.
    await new Promise((resolve) => setTimeout(resolve));
    if (batch.live()) page.finish(batch, abandoned);
}
