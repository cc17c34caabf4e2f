// How often a pick or drop draws: its rows are added to the list together, and its progress bar
// moved, when due. Each drawing costs time in proportion to the list, so that they must become
// rarer as it grows for the whole to cost time in proportion to its rows.

// Rows are added to the list at most this often, in milliseconds.
const addEvery = 100;

// Whether the page is due to be drawn again, last drawn at `drawn` in a batch begun at `started`:
// after addEvery milliseconds, or a tenth of the time the batch has taken when that is longer.
function due(drawn, started) {
    const now = performance.now();
    return now - drawn >= Math.max(addEvery, (now - started) / 10);
}

// Rows waiting to join the lists (elements, by group: the loose files, and the disks and zips),
// added together when due; the first at once. They join them only while kept() says so: a list
// cleared meanwhile takes none.
export const rowQueue = (lists, started, kept) => ({
    lists,
    started,
    kept,
    waiting: Object.fromEntries(Object.keys(lists).map((group) => [group, document.createDocumentFragment()])),
    added: -Infinity,
});

export function addRow(queue, row, group) {
    queue.waiting[group].append(row);
    if (due(queue.added, queue.started)) flushRows(queue);
}

export function flushRows(queue) {
    if (!queue.kept()) return;
    for (const [group, list] of Object.entries(queue.lists)) list.append(queue.waiting[group]);
    queue.added = performance.now();
}

// The bar (an element) for a batch of total bytes: it shows once the batch has taken addEvery
// milliseconds, and moves when due, so that a quick batch need not wait for it to be drawn.
export function progressBar(bar, total, started) {
    bar.max = Math.max(total, 1);
    bar.value = 0;
    return { bar, started, moved: started };
}

export function moveBar(progress, value) {
    if (!due(progress.moved, progress.started)) return;
    progress.bar.value = value;
    progress.bar.hidden = false;
    progress.moved = performance.now();
}
