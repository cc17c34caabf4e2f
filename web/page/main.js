// The page: wires the files picked or dropped, a batch at a time (batch.js), into a list that
// grows until it is cleared; when a batch ends, says what it did, offers the zips and previews a
// text; and reports any error that escapes.
import { loadAtari, named } from './atari.js';
import { forgetNames, namePlace, takeNames } from './atari-names.js';
import { runBatch } from './batch.js';
import { loadConverter } from './convert.js';
import { diskKeys } from './disk-rows.js';
import { button, counted, grouped, messageOf, revokeAll, sentence } from './dom.js';
import { State, convertEntry, isZippable, listAgain, pathOf } from './entries.js';
import { isFiltering, kindsFound } from './filter.js';
import { filterList } from './finding.js';
import { copyUnicode, toAtari, unicodeOf } from './forms.js';
import { dropped, picked } from './inputs.js';
import { closeDiskPanel, diskPanel, diskSources, planAddedFiles, planNewDisk } from './make-disk.js';
import { offerZips } from './offers.js';
import { openPreview, previewPanel, putPreviewAway } from './preview-panel.js';
import { rowKeys } from './row-keys.js';
import { renderEntry } from './rows.js';
import { drawnName } from './spelt-names.js';
import { summaryParts } from './status.js';

const previewBytes = 64 * 1024;
/** @returns {any} the page's element of that id */
const $ = (id) => document.getElementById(id);

// The list: its entries, those of them that no disk holds (loose), its disk images and refused
// zips (containers), how many of those are disks read, and the place of the names that its
// downloads take (take gives them), the zip of all first.
function newList() {
    const place = namePlace();
    return { entries: [], loose: [], containers: [], disks: 0, place, take: (wanted) => takeNames(page.tools.atari, place, wanted), zipName: '' };
}

// The page's elements; the view's own maps from what it shows to the elements that show it; and
// what the rows' buttons do.
const view = {
    list: $('list'),
    files: $('files'),
    disks: $('disks'),
    progress: $('progress'),
    status: $('status'),
    summary: $('summary'),
    said: $('said'),
    alert: $('alert'),
    tools: $('list-tools'),
    readableOnly: $('readable-only'),
    search: $('search'),
    shown: $('shown'),
    showAll: $('show-all'),
    zip: $('zip'),
    // Each entry's row.
    rows: new WeakMap(),
    // Each disk image's place for its zip.
    zipPlaces: new WeakMap(),
    // Each disk image's and container's row, and a disk's folding (disk-rows.js); and the image
    // of each disk's row.
    images: new WeakMap(),
    rowImages: new WeakMap(),
    // What the list shows (filter.js); wordOf is given once the Atari module has started.
    filter: { query: '', readable: false, only: '', wordOf: () => '', found: new Set() },
    // The Atari module, for the library's words, once started.
    atari: undefined,
    // The list's keys (row-keys.js), once started.
    keys: undefined,
    // The preview's panel, and the entry it shows.
    preview: previewPanel(document),
    act: {
        preview: (entry) => showPreview(entry, { focus: true }).catch(report),
        convertAnyway: (entry) => convertAgain(entry, () => convertEntry(entry, { ...page.tools, take: page.list.take }, { anyway: true })).catch(report),
        listAs: (entry, dialect) => convertAgain(entry, () => listAgain(entry, { ...page.tools, take: page.list.take }, dialect)).catch(report),
        addFiles: (image) => planAddedFiles(page.disk, image).catch(report),
        unicode: (entry) => unicodeOf(entry, page.tools.atari),
        toAtari: (entry, form) => goBack(entry, form).catch(report),
        report,
    },
};

// The page as it runs: the list; the batch that runs, if any (batch.js); the view; the modules,
// { converter, atari }, the control codes' names that the Atari module gives, and the disk panel,
// once started.
const page = {
    list: undefined,
    current: undefined,
    view,
    tools: undefined,
    names: undefined,
    disk: undefined,
    report,
    finish,
};

// A message, beside the status's summary, after a blank.
const say = (text) => {
    view.said.textContent = text && ` ${text}`;
};
const readableOnly = () => view.readableOnly.checked;

// An error that no row could take: said on the page and in the status.
function report(error) {
    const text = `Something went wrong. ${sentence(messageOf(error))} The files listed still work; reload the page if more goes wrong.`;
    view.alert.textContent = text;
    view.alert.hidden = false;
    say(text);
}

async function showPreview(entry, { focus = false } = {}) {
    const shown = entry.listed?.listing ?? entry.blob;
    const bytes = entry.listed || !entry.bytes
        ? new Uint8Array(await shown.slice(0, previewBytes).arrayBuffer()) : entry.bytes.subarray(0, previewBytes);
    const title = ['Preview of ', ...drawnName(pathOf(entry)),
        (entry.listed ? `, listed as ${named(page.tools.atari, 'BasicDialect', entry.listed.dialect).shown}` : '')
        + (shown.size > previewBytes ? ` (the first ${previewBytes / 1024} KiB)` : '')];
    openPreview(view.preview, entry, view.rows.get(entry), bytes, { title, names: page.names, focus });
}

// The list as the filter shows it: each keystroke in the search box.
function showFiltered() {
    const { filter } = view;
    filter.readable = readableOnly();
    filter.query = view.search.value.trim().toLowerCase();
    filter.found = kindsFound(filter, page.tools.atari.schema.enums.get('FileKind').keys());
    const shown = filterList(page.list, view);
    view.shown.textContent = isFiltering(filter) ? `Showing ${grouped(shown)} of ${counted(page.list.entries.length, 'file')}.` : '';
    view.showAll.hidden = !filter.only && !filter.query;
    view.keys?.keep();
}

// The list as the filter shows it, and its zips, which follow "text and BASIC only".
function refresh() {
    const { entries, containers } = page.list;
    view.tools.hidden = !entries.length && !containers.length;
    showFiltered();
    offerZips(page.list, readableOnly(), view, say);
}

// Just the rows of one of the status's counts; or, with '', every row again, the search emptied.
function showOnly(only) {
    view.filter.only = only;
    if (!only) view.search.value = '';
    refresh();
    (only ? view.showAll : view.search).focus();
}

// The status: what became of the list's files, as they are now; abandoned, the files of a batch
// that a newer one superseded.
function sayCounts(abandoned) {
    const { entries, containers } = page.list;
    const zippable = entries.filter((entry) => isZippable(entry, false)).length;
    const refused = {
        images: containers.filter((each) => each.refused && !each.isZip).length,
        zips: containers.filter((each) => each.refused && each.isZip).length,
    };
    const { told, rest } = summaryParts(entries, { refused, zippable, abandoned });
    view.summary.replaceChildren(...told.flatMap(({ text, only }, at) => [at ? ', ' : '',
        only ? countButton(text, only) : text]), rest);
    view.said.textContent = '';
}

// A count of the status, which shows just its rows.
function countButton(text, only) {
    const made = button(text, () => showOnly(only), `Show only these: ${text}`);
    made.className = 'count';
    return made;
}

function finish(batch, abandoned) {
    refresh();
    sayCounts(abandoned);
    // The first preview is a listing or a text, never a program, where none is open.
    const first = batch.entries.find((entry) => view.rows.has(entry) && (entry.state === State.listed
        || (entry.state === State.converted && entry.kind === 'text')));
    if (first && !view.preview.entry) showPreview(first).catch(report);
}

// Converts the entry again as conversion() does: anyway, or listed as another dialect. The focus
// goes to its first download, and its preview, if it is shown, is drawn again.
async function convertAgain(entry, conversion) {
    try {
        await conversion();
    } catch (error) {
        entry.state = State.error;
        entry.error = messageOf(error);
    }
    renderEntry(entry, view);
    view.rows.get(entry).querySelector('a[download]')?.focus();
    refresh();
    sayCounts();
    if (view.preview.entry === entry) await showPreview(entry);
}

// To Atari, in the form given or the one that the text's mark tells; the focus goes to what it made.
// A long text shows its progress in its row, with the focus on its Stop button meanwhile.
async function goBack(entry, form) {
    const started = () => {
        renderEntry(entry, view);
        view.rows.get(entry).querySelector('button[aria-label^="Stop To Atari"]')?.focus();
    };
    const onProgress = ({ done }) => {
        const bar = view.rows.get(entry).querySelector('progress[data-atari]');
        if (bar) bar.value = done;
    };
    try {
        await toAtari(entry, { atari: page.tools.atari, take: page.list.take }, form, { started, onProgress });
    } catch (error) {
        entry.toAtari = { error: messageOf(error) };
    }
    renderEntry(entry, view);
    sayCounts();
    const row = view.rows.get(entry);
    (row.querySelector('a[data-atari]') ?? row.querySelector('button[aria-label^="The Unicode form"], button[aria-label^="To Atari"]'))?.focus();
}

function clear() {
    page.current = undefined;
    forgetNames(page.tools.atari, page.list.place);
    page.list = newList();
    revokeAll();
    view.files.replaceChildren();
    view.disks.replaceChildren();
    view.progress.hidden = true;
    view.alert.hidden = true;
    view.filter.only = '';
    view.summary.textContent = 'The list is empty.';
    say('');
    putPreviewAway(view.preview);
    closeDiskPanel(page.disk);
    refresh();
    $('pick').focus();
}

function take(inputs) {
    if (!view.alert.hidden) view.alert.hidden = true;
    const items = inputs.map(({ file, path }) => ({ blob: file, path, modified: file.lastModified }));
    runBatch(items, page).catch(report);
}

// Files come from the pickers, or dropped anywhere on the page.
function listenForFiles() {
    for (const input of [$('pick'), $('pick-folder')]) {
        input.addEventListener('change', () => take(picked(input)));
        // Emptied as the picker opens, so that the same file may be picked again.
        input.addEventListener('click', () => {
            input.value = '';
        });
    }
    const zone = $('drop');
    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        zone.classList.add('over');
    });
    document.addEventListener('dragleave', () => zone.classList.remove('over'));
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        zone.classList.remove('over');
        dropped(event.dataTransfer).then(take, report);
    });
}

async function start() {
    const converter = await loadConverter({ simd: HARLUNE_SIMD_MODULE, scalar: HARLUNE_SCALAR_MODULE });
    page.tools = { converter, atari: await loadAtari(HARLUNE_ATARI_MODULE) };
    view.atari = page.tools.atari;
    page.names = page.tools.atari.schema.controls;
    page.list = newList();
    page.disk = diskPanel({ section: $('disk-section'), title: $('disk-title'), body: $('disk') }, page.tools.atari,
        async (name) => (await page.list.take([{ name }]))[0], say);
    $('copy').addEventListener('click', () => copyUnicode(view.preview.entry, page.tools.atari, view.preview).catch(report));
    $('make-disk').addEventListener('click', () => planNewDisk(page.disk, diskSources(page.list.entries)).catch(report));
    $('clear').addEventListener('click', clear);
    view.readableOnly.addEventListener('change', refresh);
    view.keys = rowKeys(view.list, diskKeys(view));
    view.search.addEventListener('input', showFiltered);
    view.showAll.addEventListener('click', () => showOnly(''));
    const words = new Map();
    view.filter.wordOf = (kind) => {
        if (!words.has(kind)) words.set(kind, named(page.tools.atari, 'FileKind', kind).shown);
        return words.get(kind);
    };
    listenForFiles();
    document.documentElement.dataset.module = converter.path;
    $('needs').hidden = true;
    $('app').hidden = false;
    document.documentElement.dataset.ready = 'true';
}

window.addEventListener('unhandledrejection', (event) => report(event.reason));
start().catch((error) => {
    if (typeof WebAssembly === 'object') $('needs').textContent = `The converter could not start. ${sentence(messageOf(error))} Reload the page; if it says this again, try another browser.`;
});
