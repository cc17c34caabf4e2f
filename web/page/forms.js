// The text forms on the page (docs/unicode.md): an Atari text's Unicode form, to download or to
// copy, and a PC's text made ATASCII again ("To Atari"), to ENTER on the Atari. A PC's text has one
// form, which its mark tells or, where it cannot, the person says once: To Atari, Make an Atari disk
// and Add files to this disk all take it.
import { named } from './atari.js';
import { toUnicode } from './atari-text.js';
import { button, counted, element, ended, laterLink, link, messageOf, sentence } from './dom.js';
import { State } from './entries.js';
import { drawnName, spokenName } from './spelt-names.js';
import { inPieces, readBack } from './to-atari.js';

/**
 * The form of a PC's text that goes to the Atari: the one the person said, or the one its mark
 * tells; none while the person has not said and the mark cannot tell.
 * @returns {string | undefined}
 */
export const formOf = (entry) => entry.form ?? (entry.mark === 'ask' ? undefined : entry.mark);

/**
 * The buttons that answer which form a text is, named in the library's words, for the file shown.
 * @returns {HTMLButtonElement[]}
 */
export function formAnswers(atari, shown, answer) {
    return ['unicode', 'plain'].map((form) => {
        const words = named(atari, 'TextForm', form).shown;
        const label = words[0].toUpperCase() + words.slice(1);
        return button(label, () => answer(form), `${label}: ${spokenName(shown)}`);
    });
}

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

// Reads a file picked or dropped back into ATASCII, in the form given, which is then its form, or
// else in the one that formOf gives, into entry.toAtari: { asking: true } when the page must ask
// which form it is, { stopped: true } when the person stopped it, else the form read, the
// problems and the ATASCII as a Blob. A text read in pieces is { working: { done, total } }
// meanwhile, with a way to stop it: started() is told once it is, and onProgress() after each piece.
/**
 * @typedef {{ done: number, total: number, stop: boolean }} Working
 * @param {any} entry
 * @param {{ atari: import('./atari.js').Atari, take: (wanted: import('./atari-names.js').Wanted[]) => Promise<string[]> }} tools
 * @param {string | undefined} form
 * @param {{ started?: () => void, onProgress?: (working: Working) => void }} [how]
 */
export async function toAtari(entry, { atari, take }, form, { started = () => {}, onProgress = () => {} } = {}) {
    if (form) entry.form = form;
    const chosen = formOf(entry);
    if (!chosen) {
        entry.toAtari = { asking: true };
        return;
    }
    const bytes = new Uint8Array(await entry.blob.arrayBuffer());
    const working = { done: 0, total: bytes.length, stop: false };
    if (inPieces(bytes)) {
        entry.toAtari = { working };
        started();
    }
    const made = await readBack(atari, bytes, chosen, {
        onProgress: (done) => {
            working.done = done;
            onProgress(working);
        },
        stopped: () => working.stop,
    });
    if ('stopped' in made) {
        entry.toAtari = { stopped: true };
        return;
    }
    entry.form = made.form;
    entry.names.atascii ??= (await take([{ name: entry.name, form: 'atascii' }]))[0];
    entry.toAtari = { form: made.form, problems: made.problems, blob: new Blob(made.parts) };
}

function problemList(problems) {
    const shown = element('ul', '', 'problems');
    shown.append(...problems.map(({ line, column, text }) =>
        element('li', `In line ${line}${column ? `, column ${column}` : ''}, ${ended(text)}`)));
    return shown;
}

// What To Atari made, or the question it asks, or its error: { more, actions }.
function wentBack(entry, { act, atari }) {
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
        return {
            more: [element('p', named(atari, 'MarkTells', 'ask').about)],
            actions: formAnswers(atari, shown, (form) => act.toAtari(entry, form)),
        };
    }
    const { form, problems } = back;
    const said = `To Atari read it as ${named(atari, 'TextForm', form).shown}`
        + (problems.length ? `, with ${counted(problems.length, 'problem')}:` : ', and every character has an ATASCII one.');
    const got = link(back.blob, names.atascii, `Download ${names.atascii}`);
    got.dataset.atari = 'made';
    return {
        more: [element('p', said), ...(problems.length ? [problemList(problems)] : []),
            element('p', `On the Atari, ENTER "D:${names.atascii}" reads it as a program typed in.`)],
        actions: [got],
    };
}

// What the row of a converted text or listing adds: its Unicode form; and for a file picked or
// dropped, converted or text for a PC, To Atari and what it made. act: unicode(entry),
// toAtari(entry, form) and report(error).
export function textForms(entry, view) {
    const { act } = view;
    const { names, state, toAtari: back } = entry;
    const made = names.unicode && (state === State.converted || state === State.listed);
    const unicode = made ? [laterLink(() => act.unicode(entry), names.unicode, `Download ${names.unicode}`, act.report)] : [];
    const pc = entry.kind === 'pc' && (state === State.flagged || state === State.converted);
    if (entry.image || !(pc || (made && state === State.converted))) return { more: [], actions: unicode };
    const again = button('To Atari', () => act.toAtari(entry), `To Atari: ${spokenName(entry.shown)}`);
    if (!back) return { more: [], actions: [...unicode, again] };
    const { more, actions } = wentBack(entry, view);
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
