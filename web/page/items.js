// One item of a pick or drop, opened: the report of it (atari-files.js) gives a zip's members, a
// disk image's files or a loose file, and each is converted in turn. Each row is shown as soon as
// it is ready; a disk's files' rows once it is first unfolded.
import { readWhole, report } from './atari-files.js';
import { messageOf, sentence } from './dom.js';
import { State, convertEntry, diskEntry, looseEntry, memberEntry, yields } from './entries.js';
import { named } from './atari.js';
import { foldWhenMany, fewDisks, isDrawn, renderImage } from './disk-rows.js';
import { dateOf, heldBy, partsBelow, refusal } from './images.js';
import { addRow, moveBar } from './pace.js';
import { firstChunk, whole } from './reading.js';
import { renderEntry } from './rows.js';

/**
 * A batch as it runs (batch.js): the page (see main.js), the batch (its entries, and how many of
 * its items wait), the list that it adds to, its rows waiting to join the list, its progress bar,
 * and the bytes of its items done before the one open now.
 * @typedef {{ page: any, batch: any, list: any, rows: any, progress: any, done: number }} Run
 */

// A batch runs while it is the page's current one: a newer one supersedes it, and Clear ends it.
export const isLive = ({ page, batch, list }) => page.current === batch && page.list === list;

const toolsOf = (run) => ({ ...run.page.tools, take: run.list.take });

// The entry's row, drawn; or, where that fails, the row of its error. A disk's file has no row
// until its disk is first unfolded.
function showEntry(run, entry) {
    if (entry.image && !isDrawn(run.page.view, entry.image)) return undefined;
    try {
        return renderEntry(entry, run.page.view);
    } catch (error) {
        entry.state = State.error;
        entry.error = `The page could not show it. ${sentence(messageOf(error))}`;
        return renderEntry(entry, run.page.view);
    }
}

async function convertIn(run, entry, first, onProgress) {
    try {
        await convertEntry(entry, toolsOf(run), { first, onProgress });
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
    run.list.loose.push(...entries.filter((entry) => !entry.image));
    run.batch.entries.push(...entries);
}

// A disk image or a zip that is not opened, or a zip's note, in the list and in a row of its own.
function refuse(run, path, refused, isZip = false) {
    const container = { path, refused, isZip };
    run.list.containers.push(container);
    addRow(run.rows, renderImage(container, run.page.view), 'disks');
}

function note(run, path, said) {
    const container = { path, note: said };
    run.list.containers.push(container);
    addRow(run.rows, renderImage(container, run.page.view), 'disks');
}

// An item whose first chunk could not be read: its entry says why.
export function openUnread(run, item, error) {
    const entry = looseEntry(item.blob, item.path, item.modified);
    Object.assign(entry, { state: State.error, error: messageOf(error) });
    addEntries(run, [entry]);
    addRow(run.rows, showEntry(run, entry), 'files');
}

// The image of rows (the image's row first) at path, with an entry for each of its files, each of
// whose own names is taken at once, the disk's files before what is made of them.
async function imageOf(run, path, rows, source, modified) {
    const { image: answer } = rows[0];
    const image = {
        path,
        parts: path.split('/'),
        fileSystem: named(run.page.tools.atari, 'FileSystem', answer.fileSystem).shown,
        density: answer.density,
        damage: answer.damage,
        cannotAdd: answer.cannotAdd,
        addWarning: answer.addWarning,
        rows,
        // Read again when files are added to it.
        source,
        files: [],
        zipName: '',
    };
    image.files = rows.flatMap((row, at) => (row.type === 'file' ? [diskEntry(image, at, dateOf(row.modified) ?? modified)] : []));
    const wanted = image.files.map((entry) => ({ name: entry.name, yields: yields(entry) }));
    const [zipName, ...names] = await run.list.take([{ name: `${image.parts.at(-1)}.zip` }, ...wanted]);
    image.zipName = zipName;
    image.files.forEach((entry, i) => {
        entry.names.as_it_is = names[i];
    });
    return image;
}

async function openImage(run, path, rows, source, modified) {
    const { image: answer } = rows[0];
    if (answer.error !== 'none') return refuse(run, path, refusal(run.page.tools.atari, answer));
    const image = await imageOf(run, path, rows, source, modified);
    run.list.containers.push(image);
    addEntries(run, image.files);
    const { view } = run.page;
    const disks = ++run.list.disks;
    addRow(run.rows, renderImage(image, view, { open: disks <= fewDisks }), 'disks');
    if (disks === fewDisks + 1) foldWhenMany(run.list.containers, view);
    for (const entry of image.files) {
        if (!isLive(run)) return;
        await convertWaiting(run, entry);
    }
}

// A zip's members, from the report's rows after the zip's own, each opened as an item of its own:
// an image read, a zip inside opened (its rows are among these), a file converted. Its folders
// show in its files' paths.
async function openZip(run, item, rows) {
    const path = (at) => [item.path, ...partsBelow(rows, at)].join('/');
    for (let at = 0; at < rows.length; ++at) {
        if (!isLive(run)) return;
        const row = rows[at];
        if (row.type === 'zip') {
            if (row.zip.error) refuse(run, path(at), `The page did not open this zip. ${sentence(row.zip.error)} Unpack it on this computer, and drop the files that you need.`, true);
            const said = [row.zip.note, row.zip.damage && `The zip itself is damaged. ${sentence(row.zip.damage)}`].filter(Boolean).join(' ');
            if (said) note(run, path(at), said);
        } else if (row.type === 'image') {
            const held = heldBy(rows, at);
            await openImage(run, path(at), held, { bytes: row.bytes }, dateOf(row.modified) ?? item.modified);
            at += held.length - 1;
        } else if (row.type === 'file') {
            const entry = memberEntry(row, path(at), dateOf(row.modified) ?? item.modified);
            addEntries(run, [entry]);
            await convertIn(run, entry);
            addRow(run.rows, showEntry(run, entry), 'files');
        }
    }
    if (!rows.some((row) => row.type !== 'folder' && row.type !== 'zip')) {
        refuse(run, item.path, 'A zip with no files in it: there is nothing to convert.', true);
    }
}

// One item ({ blob, path, modified }), whose first chunk is read: the report of it, and each of
// its rows opened. A file that no zip holds moves the progress bar as it is converted.
export async function openItem(run, item, first) {
    const { atari } = run.page.tools;
    const name = item.path.split('/').pop();
    const isWhole = await readWhole(atari, name, first);
    const mostWhole = atari.schema.limits.get('most_whole');
    if (isWhole && item.blob.size > mostWhole) {
        return refuse(run, item.path, `The page did not open this file: it is larger than ${mostWhole >> 20} MiB, the most that it reads whole. Unpack or split it on this computer, and drop the files that you need.`);
    }
    const bytes = isWhole ? await whole(item.blob, first) : first.subarray(0, atari.schema.limits.get('answer_prefix'));
    let rows;
    try {
        rows = await report(atari, name, bytes);
    } catch (error) {
        if (!isWhole) return openUnread(run, item, error);
        return refuse(run, item.path, `The page could not read this file. ${sentence(messageOf(error))}`);
    }
    const [top] = rows;
    if (top.type === 'zip') {
        if (top.zip.error) return refuse(run, item.path, `The page did not open this zip. ${sentence(top.zip.error)} Unpack it on this computer, and drop the files that you need.`, true);
        return openZip(run, item, rows);
    }
    if (top.type === 'image') return openImage(run, item.path, rows, { blob: item.blob }, item.modified);
    const entry = looseEntry(item.blob, item.path, item.modified, top);
    addEntries(run, [entry]);
    await convertIn(run, entry, first, (done) => isLive(run) && moveBar(run.progress, run.done + done));
    addRow(run.rows, showEntry(run, entry), 'files');
}
