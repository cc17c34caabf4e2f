// The text forms on the page (docs/unicode.md): an Atari text's Unicode form, to download or to
// copy, and a PC's text made ATASCII again ("To Atari"), to ENTER on the Atari.
import { toUnicode } from './atari-text.js';
import { button, counted, element, ended, laterLink, link, messageOf, sentence } from './dom.js';
import { State } from './entries.js';
import { drawnName, spokenName } from './spelt-names.js';
import { inPieces, readBack } from './to-atari.js';

const formNames = { unicode: 'the Unicode form', plain: 'plain PC text' };

// The bytes that the Unicode form is made of: a SAVEd program's listing, or the file.
async function atasciiOf(entry) {
    if (entry.listed) return new Uint8Array(await entry.listed.listing.arrayBuffer());
    return entry.bytes ?? new Uint8Array(await entry.blob.arrayBuffer());
}

// The entry's Unicode form, as a Blob of UTF-8, made once, when first asked for.
export async function unicodeOf(entry, atari) {
    entry.unicode ??= new Blob([await toUnicode(atari, await atasciiOf(entry))], { type: 'text/plain;charset=utf-8' });
    return entry.unicode;
}

// Reads a file picked or dropped back into ATASCII, in the form given, or else in the one its mark
// tells, into entry.toAtari: { asking: true } when the page must ask which form it is, { stopped:
// true } when the person stopped it, else the form read, the problems and the ATASCII as a Blob.
// A text read in pieces is { working: { done, total } } meanwhile, with a way to stop it:
// started() is told once it is, and onProgress() after each piece.
export async function toAtari(entry, { atari, take }, form, { started = () => {}, onProgress = () => {} } = {}) {
    const bytes = new Uint8Array(await entry.blob.arrayBuffer());
    const working = { done: 0, total: bytes.length, stop: false };
    if (inPieces(bytes)) {
        entry.toAtari = { working };
        started();
    }
    const made = await readBack(atari, bytes, form, {
        onProgress: (done) => {
            working.done = done;
            onProgress(working);
        },
        stopped: () => working.stop,
    });
    if (made.stopped || made.form === 'unknown') {
        entry.toAtari = made.stopped ? { stopped: true } : { asking: true };
        return;
    }
    entry.names.atari ??= take.asAtari(entry.name);
    entry.toAtari = { form: made.form, problems: made.problems, blob: new Blob(made.parts) };
}

function problemList(problems) {
    const shown = element('ul', '', 'problems');
    shown.append(...problems.map(({ line, column, text }) =>
        element('li', `In line ${line}${column ? `, column ${column}` : ''}, ${ended(text)}`)));
    return shown;
}

// What To Atari made, or the question it asks, or its error: { more, actions }.
function wentBack(entry, act) {
    const { toAtari: back, names, shown } = entry;
    if (back.error) {
        return { more: [element('p', `To Atari did not work. ${sentence(back.error)} Press To Atari to try again.`)], actions: [] };
    }
    if (back.stopped) return { more: [element('p', 'To Atari was stopped. Press To Atari to start it again.')], actions: [] };
    if (back.working) {
        const bar = element('progress');
        bar.dataset.atari = 'working';
        Object.assign(bar, { max: back.working.total, value: back.working.done });
        bar.setAttribute('aria-label', `To Atari: ${spokenName(shown)}`);
        const stop = button('Stop', () => {
            back.working.stop = true;
        }, `Stop To Atari: ${spokenName(shown)}`);
        return { more: [element('p', 'To Atari is reading it, a megabyte at a time.'), bar], actions: [stop] };
    }
    if (back.asking) {
        const ask = (label, form) => button(label, () => act.toAtari(entry, form), `${label}: ${spokenName(shown)}`);
        return {
            more: [element('p', 'Which form is this text? It does not start with the Unicode form\'s {ATASCII} line, and the two forms read it differently.')],
            actions: [ask('The Unicode form', 'unicode'), ask('Plain PC text', 'plain')],
        };
    }
    const { form, problems } = back;
    const said = `To Atari read it as ${formNames[form]}`
        + (problems.length ? `, with ${counted(problems.length, 'problem')}:` : ', and every character has an ATASCII one.');
    const got = link(back.blob, names.atari, `Download ${names.atari}`);
    got.dataset.atari = 'made';
    return {
        more: [element('p', said), ...(problems.length ? [problemList(problems)] : []),
            element('p', `On the Atari, ENTER "D:${names.atari}" reads it as a program typed in.`)],
        actions: [got],
    };
}

// What the row of a converted text or listing adds: its Unicode form; and for a file picked or
// dropped, converted or text for a PC, To Atari and what it made. act: unicode(entry),
// toAtari(entry, form) and report(error).
export function textForms(entry, act) {
    const { names, state, toAtari: back } = entry;
    const made = names.unicode && (state === State.converted || state === State.listed);
    const unicode = made ? [laterLink(() => act.unicode(entry), names.unicode, `Download ${names.unicode}`, act.report)] : [];
    const pc = entry.kind === 'pc' && (state === State.flagged || state === State.converted);
    if (entry.image || !(pc || (made && state === State.converted))) return { more: [], actions: unicode };
    const again = button('To Atari', () => act.toAtari(entry), `To Atari: ${spokenName(entry.shown)}`);
    if (!back) return { more: [], actions: [...unicode, again] };
    const { more, actions } = wentBack(entry, act);
    return { more, actions: [...unicode, ...(back.asking || back.working ? [] : [again]), ...actions] };
}

// Puts the text that `text` resolves to on the clipboard. It is handed over at once, inside the
// click, as a ClipboardItem whose content is still to come: Safari refuses a write that comes
// after an await. A browser without ClipboardItem is given the text once it is made.
function toClipboard(text) {
    if (typeof ClipboardItem === 'undefined') return text.then((made) => navigator.clipboard.writeText(made));
    const blob = text.then((made) => new Blob([made], { type: 'text/plain' }));
    return navigator.clipboard.write([new ClipboardItem({ 'text/plain': blob })]);
}

// Puts the previewed entry's Unicode form on the clipboard; where the browser refuses, says so and
// selects the text in place, to be copied by hand. Called inside the click.
export async function copyUnicode(entry, atari, { note, text }) {
    const unicode = unicodeOf(entry, atari).then((blob) => blob.text());
    text.hidden = true;
    try {
        await toClipboard(unicode);
        note.replaceChildren('Copied ', ...drawnName(entry.shown), ' as Unicode text.');
    } catch (error) {
        text.value = await unicode;
        text.hidden = false;
        text.focus();
        text.select();
        note.textContent = `The browser did not let the page copy. ${sentence(messageOf(error))} The text is selected below: press Ctrl+C, or ⌘C on a Mac, to copy it.`;
    }
    note.hidden = false;
}
