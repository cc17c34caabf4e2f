// The rows of the list: an entry's name, size and kind, a message, and the actions that its state
// allows; a disk image's row, with a row for each of its folders and files.
import { named } from './atari.js';
import { button, counted, element, ended, link, revokeIn, sentence, sizeText } from './dom.js';
import { dialectChoices } from './dialects.js';
import { State } from './entries.js';
import { textForms } from './forms.js';
import { isReadable } from './kinds.js';
import { drawnName, spokenName } from './spelt-names.js';

const unaffected = 'The other files are not affected.';

function problemList(problems) {
    const shown = element('ul', '', 'problems');
    shown.append(...problems.map(({ line, text }) => element('li', line < 0 ? sentence(text) : `In line ${line}, ${ended(text)}`)));
    return shown;
}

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
    row.dataset.readable = String(isReadable(entry.kind) && !about);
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
function atDepth(row, depth) {
    row.dataset.depth = String(depth);
    row.style.setProperty('--depth', String(depth));
}

// A folder's row, and a disk image's, say 'damaged' and 'error' as an entry's do, and else
// 'folder' and 'read'. A folder shows its own name at its depth.
function folderRow({ name, depth, damage }) {
    const row = element('li');
    row.dataset.name = name;
    atDepth(row, depth);
    row.dataset.state = damage ? State.damaged : 'folder';
    const shown = element('strong');
    shown.append(...drawnName(`${name}/`));
    row.append(shown, ' ', element('span', 'folder'),
        ...(damage ? [element('p', `This folder is damaged. ${sentence(damage)} ${unaffected}`)] : []));
    return row;
}

// A disk image's row: what it is, the place of its zip (which view.zipPlaces keeps), and a row for
// each of its folders and files in tree order; or why it was not read; or, for a zip, what was
// left out of it. Its files' rows are the entries' own.
export function renderImage(image, view) {
    const row = element('li', '', 'image');
    row.dataset.name = image.path;
    row.append(element('strong', image.path), ' ');
    if (image.refused) {
        row.dataset.state = State.error;
        row.append(element('span', 'not read'), element('p', image.refused));
        return row;
    }
    if (image.note) {
        row.dataset.state = 'note';
        row.append(element('span', 'zip'), element('p', image.note));
        return row;
    }
    const zipPlace = element('div', '', 'actions zip');
    view.zipPlaces.set(image, zipPlace);
    row.dataset.state = 'read';
    // Adding is offered only where the writer can add; elsewhere the row says why not.
    const adding = image.cannotAdd ? element('p', sentence(image.cannotAdd), 'cannot-add') : element('div', '', 'actions');
    if (!image.cannotAdd) adding.append(button('Add files to this disk', () => view.act.addFiles(image), `Add files to this disk: ${image.path}`));
    row.append(element('span', `${image.fileSystem} disk, ${image.density}, ${counted(image.files.length, 'file')}`));
    if (image.damage) row.append(element('p', `The image itself is damaged. ${sentence(image.damage)} Its files below are what could be read.`));
    row.append(zipPlace, adding);
    const inside = element('ul', '', 'files');
    inside.setAttribute('aria-label', `Files on ${image.path}`);
    let file = 0;
    inside.append(...image.rows.slice(1).map((each) => (each.type === 'folder' ? folderRow(each) : renderEntry(image.files[file++], view))));
    row.append(inside);
    return row;
}
