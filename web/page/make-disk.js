// Atari disks from the page: a new disk of the list's files, or files added to a copy of a disk
// image that the page read, each planned in the disk panel (disk-plan.js) before it is made; the
// image made downloads under a name of its own.
import { addFiles, makeDisk } from './atari-disks.js';
import { report } from './atari-files.js';
import { chosenValue, planDisk, radios } from './disk-plan.js';
import { element, revokeIn } from './dom.js';
import { State, pathOf } from './entries.js';

// The choices of a table of the library's, as the panel offers them.
const choicesOf = (atari, type) => [...atari.schema.enums.get(type).values()].map(({ id, shown }) => ({ value: id, label: shown }));

// No disk that the page makes holds this much: a bigger file is not read.
const tooBig = 1 << 20;

// The list's files that can go onto a disk: all that were read whole. Each keeps its entry, whose
// text's form it shares.
export const diskSources = (entries) => entries.filter((entry) => entry.state !== State.error && !entry.damage)
    .map((entry) => ({
        entry, name: entry.name, shown: pathOf(entry), size: entry.size, atari: Boolean(entry.image), bytes: entry.bytes, blob: entry.bytes ? undefined : entry.blob,
    }));

const bytesOf = async (source) => source.bytes ?? new Uint8Array(await source.blob.arrayBuffer());

// Each source read, with its kind: an entry's from the list, a file picked now the report's. A
// disk's entry that holds no file (a banner's line, an unfinished write) is not ticked.
const readFiles = (atari, sources) => Promise.all(sources.map(async (source) => {
    const over = source.size > tooBig;
    const bytes = over ? new Uint8Array(0) : await bytesOf(source);
    const entry = source.entry ?? (over ? { kind: 'data' } : (await report(atari, source.name, bytes))[0]);
    return { ...source, entry, over, bytes, pcText: !over && !source.atari && entry.kind === 'pc', ticked: !over && (entry.role ?? 'file_or_folder') === 'file_or_folder' };
}));

/**
 * The panel in view ({ section, title, body }), for one disk at a time: atari is the Atari module,
 * take(name) the name that a download takes in the list's place, say the status line. Each disk opened in it takes the
 * next turn, and what an older turn was doing stops.
 */
export const diskPanel = (view, atari, take, say) => ({ view, atari, take, say, turn: 0 });

function openPanel(panel, title) {
    const { view } = panel;
    ++panel.turn;
    revokeIn(view.body);
    view.title.textContent = title;
    view.body.replaceChildren();
    view.section.hidden = false;
    view.title.tabIndex = -1;
    view.title.focus({ preventScroll: true });
    view.title.scrollIntoView({ block: 'start' });
    return panel.turn;
}

export function closeDiskPanel(panel) {
    const { view } = panel;
    ++panel.turn;
    revokeIn(view.body);
    view.body.replaceChildren();
    view.section.hidden = true;
}

// The writer's answer for the files in each format: each format's note says whether they fit, and
// until a person chooses, the smallest disk that they fit on is chosen (the largest when none).
// The answer of the one chosen.
async function fitFormats(atari, choice, writing) {
    const formats = choicesOf(atari, 'DiskLayout');
    const answers = [];
    for (const { value } of formats) answers.push(await makeDisk(atari, writing, { format: value, container: 'atr' }));
    const { inputs } = choice.format;
    if (!choice.chosen) {
        const fits = answers.findIndex((answer) => !answer.error);
        inputs[fits < 0 ? formats.length - 1 : fits].input.checked = true;
    }
    answers.forEach((answer, i) => {
        inputs[i].note.textContent = answer.error ? '(too small for these files)' : '(they fit)';
    });
    return answers[formats.findIndex(({ value }) => value === chosenValue(choice.format))];
}

// A new disk of the files, each { name, shown, size, atari (read from an Atari disk), and its
// bytes or its blob }.
export async function planNewDisk(panel, sources) {
    const turn = openPanel(panel, 'Make an Atari disk');
    panel.view.body.append(element('p', 'The files below go onto one new disk image. Text from a PC goes on converted to ATASCII, other files as they are: untick what should not be. The disk holds no DOS: boot DOS from another disk and use this one in a second drive, or copy DOS.SYS onto it with DUP.'));
    const files = await readFiles(panel.atari, sources);
    if (turn !== panel.turn) return;
    const formats = choicesOf(panel.atari, 'DiskLayout');
    const choice = {
        format: radios('disk-format', 'DOS and density', formats, formats[0].value),
        container: radios('disk-container', 'Image', choicesOf(panel.atari, 'DiskContainer'), 'atr'),
        chosen: false,
    };
    // Before the rows' own listeners, which try the disk again at once.
    for (const { input } of choice.format.inputs) {
        input.addEventListener('change', () => {
            choice.chosen = true;
        });
    }
    await planDisk(panel, files, {
        attempt: (writing) => fitFormats(panel.atari, choice, writing),
        make: (writing) => makeDisk(panel.atari, writing, { format: chosenValue(choice.format), container: chosenValue(choice.container) }),
        name: () => `harlune.${chosenValue(choice.container)}`,
        action: 'Make the disk',
        choices: [choice.format, choice.container],
    });
}

// The name of the image with files added: the image's own, with -added before its extension.
function addedName(image) {
    const own = image.parts.at(-1);
    const dot = own.lastIndexOf('.');
    return dot > 0 ? `${own.slice(0, dot)}-added${own.slice(dot)}` : `${own}-added`;
}

// The files picked to add to the image (whose bytes are bytes), planned in the panel's turn.
async function planPicked(panel, { image, bytes, turn, pick, label }) {
    const sources = [...pick.files].map((file) => ({ name: file.name, shown: file.name, size: file.size, blob: file }));
    pick.value = '';
    label.remove();
    const files = await readFiles(panel.atari, sources);
    if (turn !== panel.turn) return;
    const taken = image.rows.filter((row) => row.depth === 1).map((row) => row.name);
    const add = (writing) => addFiles(panel.atari, bytes, writing);
    await planDisk(panel, files, { taken, attempt: add, make: add, name: () => addedName(image), action: 'Add them to a copy of the disk' });
}

// Files added to a copy of an image that the writer can add to (the only ones whose row offers
// it): the files are picked, after what the writer warns of the disk.
export async function planAddedFiles(panel, image) {
    const turn = openPanel(panel, `Add files to ${image.path}`);
    const bytes = await bytesOf(image.source);
    if (turn !== panel.turn) return;
    const pick = element('input');
    Object.assign(pick, { type: 'file', multiple: true, id: 'disk-pick' });
    const label = element('label', 'Choose files to add ', 'pick');
    label.append(pick);
    panel.view.body.append(element('p', `The files go onto a copy of ${image.path}, which downloads under a name of its own; ${image.path} itself stays as it is.`),
        ...(image.addWarning ? [element('p', image.addWarning, 'note')] : []), label);
    pick.addEventListener('change', () => planPicked(panel, { image, bytes, turn, pick, label }));
}
