// The page: takes files picked or dropped, converts them with the module, lists each with what
// can be done with it, previews one, and zips them all.
import { Zip, ZipDeflate } from 'fflate';
import { chunkSize, loadConverter } from './convert.js';
import { drawPreview } from './preview.js';

// What a file is, told from its first two bytes, and what to do with one that is not text.
const kinds = {
    text: { label: 'ATASCII text' },
    saved: {
        label: 'SAVEd BASIC program',
        advice: 'Not text but a tokenized BASIC program: LOAD it on an Atari or an emulator and LIST it to a file, then convert that file.',
    },
    binary: {
        label: 'binary load file',
        advice: 'Not text but a machine-language program: run it on an Atari or an emulator. Converted, it gives no readable text.',
    },
};
function kindOf(first) {
    if (first[0] === 0 && first[1] === 0) return 'saved';
    if (first[0] === 255 && first[1] === 255) return 'binary';
    return 'text';
}

// A suffix that no original has: no DOS 2 or MyDOS name holds a second dot, and the whole name
// is kept, so that two originals never give one name.
const convertedName = (name) => `${name}.txt`;
const previewBytes = 64 * 1024;

const $ = (id) => document.getElementById(id);
const list = $('files');
const progress = $('progress');
const status = $('status');
const zipLink = $('zip');
const urls = [];
let entries = [];

function link(blob, name, text) {
    const url = URL.createObjectURL(blob);
    urls.push(url);
    const anchor = document.createElement('a');
    anchor.href = url;
    anchor.download = name;
    anchor.textContent = text;
    return anchor;
}

function button(text, action) {
    const element = document.createElement('button');
    element.type = 'button';
    element.textContent = text;
    element.addEventListener('click', action);
    return element;
}

const sizeText = (size) => (size === 1 ? '1 byte' : `${size.toLocaleString('en')} bytes`);

// One row of the list: an entry's name, size and kind, a message, and the actions that its state
// allows. Every entry is a file with a path, its kind once read, and its converted Blob or error.
function render(entry) {
    const row = entry.row ?? document.createElement('li');
    entry.row = row;
    const name = document.createElement('strong');
    name.textContent = entry.path;
    const about = document.createElement('span');
    about.textContent = entry.error ? 'could not be read'
        : [sizeText(entry.file.size), kinds[entry.kind]?.label].filter(Boolean).join(', ');
    const actions = document.createElement('div');
    actions.className = 'actions';
    const message = document.createElement('p');
    if (entry.error) {
        row.dataset.state = 'error';
        message.textContent = `The browser says: ${entry.error} The other files are not affected.`;
    } else if (entry.converted) {
        row.dataset.state = 'converted';
        const download = convertedName(entry.path.split('/').pop());
        actions.append(link(entry.converted, download, `Download ${download}`), button('Preview', () => showPreview(entry)));
    } else if (kinds[entry.kind]?.advice) {
        row.dataset.state = 'flagged';
        message.textContent = kinds[entry.kind].advice;
        actions.append(button('Convert anyway', () => convertEntries([entry], true)));
    } else {
        row.dataset.state = 'waiting';
        message.textContent = 'Converting…';
    }
    row.dataset.name = entry.path;
    row.dataset.kind = entry.kind ?? 'unknown';
    row.replaceChildren(name, ' ', about, ...(message.textContent ? [message] : []), actions);
    return row;
}

async function showPreview(entry) {
    const bytes = new Uint8Array(await entry.file.slice(0, previewBytes).arrayBuffer());
    $('preview-title').textContent = `Preview of ${entry.path}`
        + (entry.file.size > previewBytes ? ` (the first ${previewBytes / 1024} KiB)` : '');
    drawPreview($('preview'), bytes);
    $('preview-section').hidden = false;
}

function updateZip() {
    const converted = entries.filter((entry) => entry.converted);
    zipLink.replaceChildren();
    if (converted.length < 2) return;
    zipLink.append(button(`Download all ${converted.length} as one zip`, () => makeZip(converted)));
}

// One zip of the converted files under their names (with their folders), deflated a chunk at a
// time into a Blob.
async function makeZip(converted) {
    const parts = [];
    const done = new Promise((resolve, reject) => {
        const zip = new Zip((error, data, final) => {
            if (error) reject(error);
            else {
                // As Blobs, which the browser may keep out of the script's memory.
                parts.push(new Blob([data]));
                if (final) resolve();
            }
        });
        (async () => {
            for (const entry of converted) {
                const file = new ZipDeflate(convertedName(entry.path), { level: 6 });
                file.mtime = entry.file.lastModified || Date.now();
                zip.add(file);
                for (let at = 0; at < entry.converted.size; at += chunkSize) {
                    const chunk = new Uint8Array(await entry.converted.slice(at, at + chunkSize).arrayBuffer());
                    file.push(chunk, at + chunkSize >= entry.converted.size);
                }
                if (entry.converted.size === 0) file.push(new Uint8Array(0), true);
            }
            zip.end();
        })().catch(reject);
    });
    status.textContent = 'Zipping…';
    await done;
    const anchor = link(new Blob(parts, { type: 'application/zip' }), 'harlune.zip', 'harlune.zip');
    anchor.hidden = true;
    document.body.append(anchor);
    anchor.click();
    anchor.remove();
    status.textContent = `Zipped ${converted.length} files into harlune.zip.`;
}

async function convertEntries(chosen, anyway = false) {
    const total = chosen.reduce((sum, entry) => sum + (entry.file.size || 0), 0);
    let before = 0;
    progress.max = Math.max(total, 1);
    progress.value = 0;
    progress.hidden = false;
    for (const entry of chosen) {
        try {
            // The first chunk tells the kind and is the first to be converted.
            const first = new Uint8Array(await entry.file.slice(0, chunkSize).arrayBuffer());
            entry.kind ??= kindOf(first);
            if (entry.kind === 'text' || anyway) {
                entry.converted = await converter.convert(entry.file, (done) => {
                    progress.value = before + done;
                }, first);
            }
        } catch (error) {
            entry.error = error.message || error.name;
        }
        before += entry.file.size || 0;
        progress.value = before;
        render(entry);
    }
    progress.hidden = true;
    const converted = entries.filter((entry) => entry.converted).length;
    const flagged = entries.filter((entry) => !entry.converted && !entry.error).length;
    const failed = entries.filter((entry) => entry.error).length;
    status.textContent = [
        `${converted} of ${entries.length} converted`,
        flagged ? `${flagged} not text` : '',
        failed ? `${failed} could not be read` : '',
    ].filter(Boolean).join(', ') + '.';
    updateZip();
    const first = entries.find((entry) => entry.converted);
    if (first && chosen.includes(first)) await showPreview(first);
}

function take(files) {
    for (const url of urls.splice(0)) URL.revokeObjectURL(url);
    entries = files.map(({ file, path }) => ({ file, path }));
    list.replaceChildren(...entries.map(render));
    $('preview-section').hidden = true;
    return convertEntries(entries);
}

// The files in a dropped folder, with their paths inside it.
async function filesIn(entry, path = '') {
    if (entry.isFile) {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
        return [{ file, path: path + file.name }];
    }
    const reader = entry.createReader();
    const children = [];
    for (let batch; (batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject))).length; ) {
        children.push(...batch);
    }
    const nested = await Promise.all(children.map((child) => filesIn(child, `${path}${entry.name}/`)));
    return nested.flat().sort((a, b) => (a.path < b.path ? -1 : 1));
}

async function dropped(transfer) {
    const folders = [...transfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
    if (folders.some((entry) => entry.isDirectory)) {
        return (await Promise.all(folders.map((entry) => filesIn(entry)))).flat();
    }
    return [...transfer.files].map((file) => ({ file, path: file.name }));
}

let converter;
async function start() {
    converter = await loadConverter({ simd: HARLUNE_SIMD_MODULE, scalar: HARLUNE_SCALAR_MODULE });
    document.documentElement.dataset.module = converter.path;
    $('needs').hidden = true;
    $('app').hidden = false;
    for (const input of [$('pick'), $('pick-folder')]) {
        input.addEventListener('change', () => {
            take([...input.files].map((file) => ({ file, path: file.webkitRelativePath || file.name })));
            input.value = '';
        });
    }
    const zone = $('drop');
    document.addEventListener('dragover', (event) => {
        event.preventDefault();
        zone.classList.add('over');
    });
    document.addEventListener('dragleave', () => zone.classList.remove('over'));
    document.addEventListener('drop', async (event) => {
        event.preventDefault();
        zone.classList.remove('over');
        take(await dropped(event.dataTransfer));
    });
    document.documentElement.dataset.ready = 'true';
}

start().catch((error) => {
    if (typeof WebAssembly === 'object') $('needs').textContent = `The converter could not start: ${error.message}`;
});
