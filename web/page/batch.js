// One pick or drop: its files read a few ahead, in order, and each opened (items.js), its rows
// added to the list together; then the list's files that a superseded batch left waiting. A newer
// batch supersedes this one: this one then stops, leaving its files that wait to the newer one,
// and no longer moves the progress bar.
import { State } from './entries.js';
import { convertWaiting, isLive, openItem, openUnread } from './items.js';
import { flushRows, moveBar, progressBar, rowQueue } from './pace.js';
import { readAhead } from './reading.js';

const readAheadCount = 8;

// Each item opened as it is read; the bar moves after each.
async function openAll(run, items) {
    for await (const { item, first, error } of readAhead(items, readAheadCount)) {
        if (!isLive(run)) return;
        --run.batch.remaining;
        try {
            if (error) openUnread(run, item, error);
            else await openItem(run, item, first);
        } catch (failure) {
            run.page.report(failure);
        }
        run.done += item.blob.size;
        if (isLive(run)) moveBar(run.progress, run.done);
    }
}

async function convertLeftovers(run, leftovers) {
    for (const entry of leftovers) {
        if (!isLive(run)) return;
        if (entry.state === State.waiting) await convertWaiting(run, entry);
    }
}

// Runs the batch of items ({ blob, path, modified }) for page (see main.js); its end goes to
// page.finish, unless a newer batch superseded it.
export async function runBatch(items, page) {
    const abandoned = page.current?.remaining ?? 0;
    const batch = { entries: [], remaining: items.length };
    page.current = batch;
    const leftovers = page.list.entries.filter((entry) => entry.state === State.waiting);
    const started = performance.now();
    const { view } = page;
    const list = page.list;
    const run = {
        page,
        batch,
        list,
        rows: rowQueue({ files: view.files, disks: view.disks }, started, () => page.list === list),
        progress: progressBar(view.progress, items.reduce((sum, { blob }) => sum + blob.size, 0), started),
        done: 0,
    };
    view.summary.textContent = '';
    view.said.textContent = '';
    try {
        // The zip of all is named first, so that no file takes its name.
        if (!run.list.zipName) [run.list.zipName] = await run.list.take([{ name: 'harlune.zip' }]);
        await openAll(run, items);
        await convertLeftovers(run, leftovers);
    } finally {
        flushRows(run.rows);
    }
    if (!isLive(run)) return;
    view.progress.hidden = true;
    // What the person does not wait for comes after the rows are drawn.
    await new Promise((resolve) => setTimeout(resolve));
    if (isLive(run)) page.finish(batch, abandoned);
}
