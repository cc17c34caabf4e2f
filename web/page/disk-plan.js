// A disk's plan in the disk panel (make-disk.js), before anything is made: each file's row, with
// whether it goes on the disk, the DOS name it takes there and whether it goes on converted to
// ATASCII, which a person can change; the choices, the words on whether the files fit, the text
// files' problems, and the button that makes the image, which then downloads.
import { named } from './atari.js';
import { dosNames } from './atari-names.js';
import { button, counted, element, link, messageOf, revokeIn, sentence, sizeText } from './dom.js';
import { formAnswers, formOf } from './forms.js';

// The text files' problems shown; the others are counted.
const shownProblems = 20;

// Radio buttons named name, one for each of choices ({ value, label }), value checked checked;
// each with a note beside it.
export function radios(name, legend, choices, checked) {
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
    return { set, inputs };
}

export const chosenValue = ({ inputs }) => inputs.find(({ input }) => input.checked).input.value;

function checkbox(text, checked, label) {
    const input = element('input');
    Object.assign(input, { type: 'checkbox', checked });
    if (label) input.setAttribute('aria-label', label);
    const shown = element('label');
    shown.append(input, ` ${text}`);
    return { input, shown };
}

// Where a PC's text's mark cannot tell its form, the question, asked in its row once: the answer
// is its entry's, which To Atari takes too.
function formQuestion(atari, file, changed) {
    const question = element('p', named(atari, 'MarkTells', 'ask').about, 'note');
    const [unicode, plain] = formAnswers(atari, file.shown, (form) => {
        file.entry.form = form;
        question.remove();
        changed();
    });
    question.append(' ', unicode, ' ', plain);
    return question;
}

// A file's row: whether it goes on the disk (not a disk's empty entries, such as its banner's
// lines), the DOS name it takes there, and for a PC's text whether it goes on converted to ATASCII
// (ticked), in its form; controls keeps the file's elements.
function fileRow(atari, file, controls, changed) {
    const row = element('li');
    row.dataset.name = file.shown;
    const include = checkbox(file.shown, file.ticked, `Put ${file.shown} on the disk`);
    include.input.disabled = file.over;
    const dosName = element('span', '', 'dos-name');
    const convert = checkbox('Convert to ATASCII', file.pcText, `Convert to ATASCII: ${file.shown}`);
    controls.set(file, { include, dosName, convert });
    const about = file.over ? 'too big for any Atari disk'
        : file.pcText ? 'text from a PC' : file.atari ? 'from an Atari disk' : 'not text from a PC';
    row.append(include.shown, ' ', dosName, ' ', element('span', `${sizeText(file.size)}, ${about}`, 'note'));
    if (file.pcText) {
        row.append(element('br'), convert.shown);
        if (!formOf(file.entry)) row.append(formQuestion(atari, file, changed));
    }
    for (const { input } of [include, convert]) input.addEventListener('change', changed);
    return row;
}

// The image's link, in the result's place, with the focus: it downloads at once while the click
// still counts, and the link stays for when the browser held it back.
function offerImage(place, image, name) {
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

// Whether what a refresh found is out of date: a newer refresh began, or a newer disk in the panel.
const stale = (plan, change) => change !== plan.change || plan.turn !== plan.panel.turn;

// The writer's answer for the files ticked, as they would go on: whether they fit, and their
// problems; the button makes them only when they fit.
function showAnswer(plan, writing, answer) {
    plan.ready = answer.error || !writing.length ? undefined : writing;
    plan.start.disabled = !plan.ready;
    const bytes = writing.reduce((sum, file) => sum + file.bytes.length, 0);
    plan.fit.textContent = !writing.length ? 'No file is ticked: tick those to put on the disk.'
        : answer.error || `${counted(writing.length, 'file')} of ${sizeText(bytes)} before conversion: they fit.`;
    const shown = answer.problems.slice(0, shownProblems).map(({ name: file, line, column, text }) =>
        element('li', `${file}, line ${line}${column ? `, column ${column}` : ''}: ${text}`));
    const more = answer.problems.length - shown.length;
    plan.problems.replaceChildren(...shown, ...(more > 0 ? [element('li', `and ${counted(more, 'more problem')}`)] : []));
}

// After each change: the ticked files named again, unique among those the disk has, and the
// writer's answer asked for.
async function refreshPlan(plan) {
    const { files, controls, options } = plan;
    const change = ++plan.change;
    plan.ready = undefined;
    plan.start.disabled = true;
    // A disk made of other choices is no longer offered.
    revokeIn(plan.result);
    plan.result.replaceChildren();
    const on = files.filter((file) => controls.get(file).include.input.checked);
    const names = await dosNames(plan.panel.atari, on.map((file) => file.name), options.taken);
    if (stale(plan, change)) return;
    const writing = on.map((file, i) => ({ name: names[i], bytes: file.bytes, text: controls.get(file).convert.input.checked ? formOf(file.entry) ?? 'by_mark' : undefined }));
    for (const file of files) controls.get(file).dosName.replaceChildren();
    on.forEach((file, i) => {
        controls.get(file).dosName.append('as ', element('code', names[i]), names[i] === file.name ? '' : ', renamed');
    });
    const answer = await options.attempt(writing);
    if (stale(plan, change)) return;
    showAnswer(plan, writing, answer);
}

// The button's press: the image made of the files ready, and offered, or why it was not.
async function makeImage(plan) {
    const { panel, result, start, options } = plan;
    start.disabled = true;
    try {
        const { error, image } = await options.make(plan.ready);
        if (plan.turn !== panel.turn) return;
        if (error) {
            result.replaceChildren(element('p', error));
            panel.say(error);
        } else {
            const named = await panel.take(options.name());
            offerImage(result, image, named);
            panel.say(`Made ${named}, with ${counted(plan.ready.length, 'file')}.`);
        }
    } catch (failure) {
        const said = `The disk could not be made. ${sentence(messageOf(failure))} Press the button to try again.`;
        result.replaceChildren(element('p', said));
        panel.say(said);
    } finally {
        start.disabled = !plan.ready;
    }
}

/**
 * The plan of files for the panel's disk, shown in its body: each change names the files again
 * (unique among taken) and asks attempt(files) for the writer's answer; the button, labelled
 * action, gives make(files) its image, downloaded as name() gives. choices are radios made above.
 * @returns {Promise} the first answer, shown
 */
export function planDisk(panel, files, { taken = [], attempt, make, name, action, choices = [] }) {
    const start = button(action, () => makeImage(plan));
    const plan = {
        panel,
        turn: panel.turn,
        files,
        options: { taken, attempt, make, name },
        // Each file's elements: its ticks and its DOS name.
        controls: new Map(),
        fit: element('p', '', 'fit'),
        problems: element('ul', '', 'problems'),
        result: element('div', '', 'actions'),
        start,
        // Each change's number, so that only the newest's answer is shown.
        change: 0,
        // The files as they go on, once the writer says that they fit.
        ready: undefined,
    };
    plan.fit.setAttribute('role', 'status');
    const list = element('ul', '', 'files disk-files');
    list.setAttribute('aria-label', 'Files for the disk');
    const refresh = () => refreshPlan(plan);
    list.append(...files.map((file) => fileRow(panel.atari, file, plan.controls, refresh)));
    for (const { input } of choices.flatMap((each) => each.inputs)) input.addEventListener('change', refresh);
    panel.view.body.append(...choices.map((each) => each.set), list, plan.fit, plan.problems, start, plan.result);
    return refresh();
}
