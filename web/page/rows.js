// The row of an entry of the list: its name, size and kind, a message, and the actions that its
// state allows. A disk image's own row is disk-rows.js's.
import { named } from './atari.js';
import { button, counted, element, ended, link, revokeIn, sentence, sizeText } from './dom.js';
import { shows } from './filter.js';
import { dialectChoices } from './dialects.js';
import { State } from './entries.js';
import { textForms } from './forms.js';
import { drawnName, spokenName } from './spelt-names.js';

export const unaffected = 'The other files are not affected.';

function problemList(problems) {
    const shown = element('ul', '', 'problems');
    shown.append(...problems.map(({ line, text }) => element('li', line < 0 ? sentence(text) : `In line ${line}, ${ended(text)}`)));
    return shown;
}

// Each state, in the words of a row's name, which a screen reader says of it.
const stateWords = {
    [State.waiting]: 'waiting',
    [State.converted]: 'converted',
    [State.listed]: 'listed from SAVEd BASIC',
    [State.flagged]: 'not converted',
    [State.empty]: 'empty',
    [State.damaged]: 'damaged',
    [State.error]: 'could not be read',
};

// What an entry's row says, and the links and buttons it offers, by its state.
function contents(entry, { act, atari }, previewed) {
    const { names, size, state } = entry;
    const blob = () => entry.blob;
    const asItIs = names.as_it_is ? [link(blob, names.as_it_is, `Download ${names.as_it_is} as it is${entry.image ? ' on the disk' : ''}`)] : [];
    const preview = () => {
        const made = button('Preview', () => act.preview(entry), `Preview ${spokenName(entry.shown)}`);
        made.setAttribute('aria-controls', 'preview-section');
        made.setAttribute('aria-expanded', String(previewed));
        return made;
    };
    switch (state) {
    case State.error:
        return {
            about: 'could not be read',
            message: `${sentence(entry.error)} If it was moved or changed since it was chosen, choose it again. ${unaffected}`,
        };
    case State.damaged:
        return size
            ? { message: `This file is damaged. ${sentence(entry.damage)} ${unaffected}`, actions: [link(blob, names.as_it_is, `Download the ${sizeText(size)} that could be read`)] }
            : { about: 'nothing could be read', message: `This file is damaged. ${sentence(entry.damage)} Nothing of it could be read: ${entry.image ? 'copy it again from another disk, if you have one' : 'unpack the zip on this computer, whose tools may read it'}. ${unaffected}` };
    case State.listed: {
        const { problems } = entry.listed;
        return {
            message: `Listed as ${named(atari, 'BasicDialect', entry.listed.dialect).shown}` + (problems.length ? `, with ${counted(problems.length, 'problem')}:` : '.'),
            more: problems.length ? [problemList(problems)] : [],
            actions: [link(entry.listed.listing, names.listing, `Download ${names.listing}`),
                link(() => entry.converted, names.converted, `Download ${names.converted}`), ...asItIs, preview()],
        };
    }
    case State.converted:
        return { actions: [link(() => entry.converted, names.converted, `Download ${names.converted}`), ...asItIs, preview()] };
    case State.empty:
        return { about: 'empty', actions: asItIs };
    case State.flagged:
        return {
            message: entry.advice,
            more: entry.listing?.problems.length ? [problemList(entry.listing.problems)] : [],
            actions: [button('Convert anyway', () => act.convertAnyway(entry), `Convert anyway: ${spokenName(entry.shown)}`), ...asItIs],
        };
    default:
        return { message: 'Waiting to be converted…' };
    }
}

// The entry's row, made or made again; view.rows keeps it, and view.act is what its buttons do. What
// another part of the page put in it to stay (the preview's panel) stays, after the rest.
export function renderEntry(entry, view) {
    const { rows, preview } = view;
    if (!rows.has(entry)) rows.set(entry, element('li'));
    const row = rows.get(entry);
    const kept = row.querySelectorAll(':scope > [data-kept]');
    const { about, message, more = [], actions = [] } = contents(entry, view, preview?.entry === entry);
    const extras = [textForms(entry, view), dialectChoices(entry, view)];
    const kind = about || !entry.kind ? undefined : named(view.atari, 'FileKind', entry.kind).shown;
    revokeIn(row);
    row.dataset.name = entry.image ? entry.name : entry.path;
    if (entry.image) atDepth(row, entry.depth);
    row.dataset.state = entry.state;
    row.dataset.kind = about ? 'none' : entry.kind ?? 'none';
    row.hidden = !shows(view.filter, entry);
    row.setAttribute('aria-label', [...new Set([spokenName(entry.shown), about ?? kind, stateWords[entry.state]])].filter(Boolean).join(', '));
    const box = element('div', '', 'actions');
    box.append(...actions, ...extras.flatMap((extra) => extra.actions));
    const name = element('strong');
    name.append(...drawnName(entry.shown));
    row.replaceChildren(name, ' ',
        element('span', about ?? [sizeText(entry.size), kind, entry.diskDate && `dated ${entry.diskDate}`].filter(Boolean).join(', ')),
        ...(message ? [element('p', message)] : []), ...more, ...extras.flatMap((extra) => extra.more), box, ...kept);
    return row;
}

// A disk's row at its depth, which the style indents by: its own name alone is shown.
export function atDepth(row, depth) {
    row.dataset.depth = String(depth);
    row.style.setProperty('--depth', String(depth));
}
