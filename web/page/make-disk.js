// Atari disks from the page: a new disk of the list's files, or files added to a copy of a disk
// image that the page read. Before anything is made, each file shows the DOS name it takes and
// whether it goes on converted to ATASCII, which a person can change, and what does not fit is
// said; the image made downloads under a name of its own.
import { addFiles, dosNames, makeDisk } from './atari-disks.js';
import { button, counted, element, link, messageOf, revokeIn, sizeText } from './dom.js';
import { State } from './entries.js';

const formats = [
    { value: 'dos2', label: 'Atari DOS 2.0S, single density' },
    { value: 'dos25', label: 'Atari DOS 2.5, enhanced density' },
    { value: 'mydos', label: 'MyDOS, double density' },
];
const containers = [
    { value: 'atr', label: 'ATR, which emulators open' },
    { value: 'xfd', label: 'XFD, the sectors alone' },
];
// No disk that the page makes holds this much: a bigger file is not read.
const tooBig = 1 << 20;
// The text files' problems shown; the others are counted.
const shownProblems = 20;
const utf8 = new TextDecoder('utf-8', { fatal: true });

// Text from a PC: UTF-8 with no control characters but tabs, line ends and form feeds. ATASCII's
// end of line (155) and its inverse video are no UTF-8 on their own.
export function isPcText(bytes) {
    if (bytes.some((byte) => (byte < 32 && ![9, 10, 12, 13].includes(byte)) || byte === 127)) return false;
    try {
        utf8.decode(bytes);
        return true;
    } catch {
        return false;
    }
}

// The list's files that can go onto a disk: all that were read whole.
export const diskSources = (entries) => entries.filter((entry) => entry.state !== State.error && !entry.damage)
    .map((entry) => ({
        name: entry.name, shown: entry.path, size: entry.size, atari: Boolean(entry.image), bytes: entry.bytes, blob: entry.bytes ? undefined : entry.blob,
    }));

const bytesOf = async (source) => source.bytes ?? new Uint8Array(await source.blob.arrayBuffer());

function radios(name, legend, choices, checked) {
    const set = element('fieldset', '', 'choices');
    set.append(element('legend', legend));
    const inputs = choices.map(({ value, label }) => {
        const input = element('input');
        Object.assign(input, { type: 'radio', name, value, checked: value === checked });
        const note = element('span', '', 'note');
        const shown = element('label');
        shown.append(input, ` ${label} `, note);
        set.append(shown);
        return { input, note };
    });
    return { set, inputs, value: () => inputs.find(({ input }) => input.checked).input.value };
}

function checkbox(text, checked, label) {
    const input = element('input');
    Object.assign(input, { type: 'checkbox', checked });
    if (label) input.setAttribute('aria-label', label);
    const shown = element('label');
    shown.append(input, ` ${text}`);
    return { input, shown };
}

// A file's row: whether it goes on the disk, the DOS name it takes there, and whether it goes on
// converted to ATASCII (ticked for a PC's text); controls keeps the file's elements.
function fileRow(file, controls, changed) {
    const row = element('li');
    row.dataset.name = file.shown;
    const include = checkbox(file.shown, !file.over, `Put ${file.shown} on the disk`);
    include.input.disabled = file.over;
    const dosName = element('span', '', 'dos-name');
    const convert = checkbox('Convert to ATASCII', file.pcText, `Convert to ATASCII: ${file.shown}`);
    controls.set(file, { include, dosName, convert });
    const about = file.over ? 'too big for any Atari disk'
        : file.pcText ? 'text from a PC' : file.atari ? 'from an Atari disk' : 'not text from a PC';
    row.append(include.shown, ' ', dosName, ' ', element('span', `${sizeText(file.size)}, ${about}`, 'note'));
    if (!file.over) row.append(element('br'), convert.shown);
    for (const { input } of [include, convert]) input.addEventListener('change', changed);
    return row;
}

// The image's link, in the result's place, with the focus: it downloads at once while the click
// still counts, and the link stays for when the browser held it back.
function offer(place, image, name) {
    revokeIn(place);
    const anchor = link(new Blob([image]), name, `Download ${name}`);
    const note = element('span', '', 'note');
    place.replaceChildren(anchor, ' ', note);
    if (navigator.userActivation?.isActive === false) {
        note.textContent = 'The disk is ready: press this link to download it.';
    } else {
        note.textContent = 'It is downloading. If the browser held it back, press this link.';
        anchor.click();
    }
    anchor.focus();
}

// The panel in view.section, for one disk at a time. atari is the Atari module, take the list's
// place for download names, say the status line.
export function diskPanel(view, atari, take, say) {
    let current = 0;

    function open(title) {
        ++current;
        revokeIn(view.body);
        view.title.textContent = title;
        view.body.replaceChildren();
        view.section.hidden = false;
        view.title.tabIndex = -1;
        view.title.focus({ preventScroll: true });
        view.title.scrollIntoView({ block: 'start' });
        return current;
    }

    // The files' rows, the choices, the words on whether they fit, and the button that makes the
    // image: each change names the files again (unique among taken) and asks attempt(files) for
    // the writer's answer; the button gives make(files) its image, downloaded as name() gives.
    function plan(files, { taken = [], attempt, make, name, action, choices = [] }) {
        const turn = current;
        const fit = element('p', '', 'fit');
        fit.setAttribute('role', 'status');
        const problems = element('ul', '', 'problems');
        const result = element('div', '', 'actions');
        const list = element('ul', '', 'files disk-files');
        list.setAttribute('aria-label', 'Files for the disk');
        // Each file's elements: its ticks and its DOS name.
        const controls = new Map();
        let change = 0;
        let ready;
        const refresh = async () => {
            const mine = ++change;
            ready = undefined;
            start.disabled = true;
            // A disk made of other choices is no longer offered.
            revokeIn(result);
            result.replaceChildren();
            const on = files.filter((file) => controls.get(file).include.input.checked);
            const names = await dosNames(atari, on.map((file) => file.name), taken);
            if (mine !== change || turn !== current) return;
            const writing = on.map((file, i) => ({ name: names[i], bytes: file.bytes, text: controls.get(file).convert.input.checked ? 'plain' : undefined }));
            for (const file of files) controls.get(file).dosName.replaceChildren();
            on.forEach((file, i) => {
                controls.get(file).dosName.append('as ', element('code', names[i]), names[i] === file.name ? '' : ', renamed');
            });
            const answer = await attempt(writing);
            if (mine !== change || turn !== current) return;
            ready = answer.error || !writing.length ? undefined : writing;
            start.disabled = !ready;
            const bytes = writing.reduce((sum, file) => sum + file.bytes.length, 0);
            fit.textContent = !writing.length ? 'No file is ticked: tick those to put on the disk.'
                : answer.error || `${counted(writing.length, 'file')} of ${sizeText(bytes)} before conversion: they fit.`;
            const shown = answer.problems.slice(0, shownProblems).map(({ name: file, line, column, text }) =>
                element('li', `${file}, line ${line}${column ? `, column ${column}` : ''}: ${text}`));
            const more = answer.problems.length - shown.length;
            problems.replaceChildren(...shown, ...(more > 0 ? [element('li', `and ${counted(more, 'more problem')}`)] : []));
        };
        const start = button(action, async () => {
            start.disabled = true;
            try {
                const { error, image } = await make(ready);
                if (turn !== current) return;
                if (error) {
                    result.replaceChildren(element('p', error));
                    say(error);
                } else {
                    const named = take(name());
                    offer(result, image, named);
                    say(`Made ${named}, with ${counted(ready.length, 'file')}.`);
                }
            } catch (failure) {
                const said = `The disk could not be made: ${messageOf(failure)}. Press the button to try again.`;
                result.replaceChildren(element('p', said));
                say(said);
            } finally {
                start.disabled = !ready;
            }
        });
        list.append(...files.map((file) => fileRow(file, controls, refresh)));
        for (const { input } of choices.flatMap((each) => each.inputs)) input.addEventListener('change', refresh);
        view.body.append(...choices.map((each) => each.set), list, fit, problems, start, result);
        return refresh();
    }

    const read = (sources) => Promise.all(sources.map(async (source) => {
        const over = source.size > tooBig;
        const bytes = over ? new Uint8Array(0) : await bytesOf(source);
        return { ...source, over, bytes, pcText: !over && !source.atari && isPcText(bytes) };
    }));

    // A new disk of the files, each { name, shown, size, atari (read from an Atari disk), and its
    // bytes or its blob }: the smallest disk that they fit on chosen, until a person chooses.
    async function newDisk(sources) {
        const turn = open('Make an Atari disk');
        view.body.append(element('p', 'The files below go onto one new disk image. Text from a PC goes on converted to ATASCII, other files as they are: untick what should not be. The disk holds no DOS: boot DOS from another disk and use this one in a second drive, or copy DOS.SYS onto it with DUP.'));
        const files = await read(sources);
        if (turn !== current) return;
        const format = radios('disk-format', 'DOS and density', formats, 'dos2');
        const container = radios('disk-container', 'Image', containers, 'atr');
        let chosen = false;
        // Before the rows' own listeners, which try the disk again at once.
        for (const { input } of format.inputs) {
            input.addEventListener('change', () => {
                chosen = true;
            });
        }
        const attempt = async (writing) => {
            const answers = [];
            for (const { value } of formats) answers.push(await makeDisk(atari, writing, { format: value, container: 'atr' }));
            if (!chosen) {
                const fits = answers.findIndex((answer) => !answer.error);
                format.inputs[fits < 0 ? formats.length - 1 : fits].input.checked = true;
            }
            answers.forEach((answer, i) => {
                format.inputs[i].note.textContent = answer.error ? '(too small for these files)' : '(they fit)';
            });
            return answers[formats.findIndex(({ value }) => value === format.value())];
        };
        await plan(files, {
            attempt,
            make: (writing) => makeDisk(atari, writing, { format: format.value(), container: container.value() }),
            name: () => `harlune.${container.value()}`,
            action: 'Make the disk',
            choices: [format, container],
        });
    }

    // Files added to a copy of the image: refused at once, in the writer's words, unless the
    // writer can add to it; then the files are picked.
    async function addingFiles(image) {
        const turn = open(`Add files to ${image.path}`);
        const bytes = await bytesOf(image.source);
        const { error } = await addFiles(atari, bytes, []);
        if (turn !== current) return;
        if (error) {
            view.body.append(element('p', `The page does not add files to ${image.path}: ${error}`, 'refusal'));
            say(`No files can be added to ${image.path}.`);
            return;
        }
        const pick = element('input');
        Object.assign(pick, { type: 'file', multiple: true, id: 'disk-pick' });
        const label = element('label', 'Choose files to add ', 'pick');
        label.append(pick);
        view.body.append(element('p', `The files go onto a copy of ${image.path}, which downloads under a name of its own; ${image.path} itself stays as it is.`), label);
        pick.addEventListener('change', async () => {
            const sources = [...pick.files].map((file) => ({ name: file.name, shown: file.name, size: file.size, blob: file }));
            pick.value = '';
            label.remove();
            const files = await read(sources);
            if (turn !== current) return;
            const taken = image.tree.filter((each) => each.depth === 0).map((each) => each.entry.name);
            const own = image.parts.at(-1);
            const dot = own.lastIndexOf('.');
            const add = (writing) => addFiles(atari, bytes, writing);
            await plan(files, {
                taken,
                attempt: add,
                make: add,
                name: () => (dot > 0 ? `${own.slice(0, dot)}-added${own.slice(dot)}` : `${own}-added`),
                action: 'Add them to a copy of the disk',
            });
        });
    }

    function close() {
        ++current;
        revokeIn(view.body);
        view.body.replaceChildren();
        view.section.hidden = true;
    }

    return { makeDisk: newDisk, addFiles: addingFiles, close };
}
