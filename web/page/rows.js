// The rows of the list: an entry's name, size and kind, a message, and the actions that its state
// allows; a disk image's row, with a row for each of its folders and files.
import { button, counted, element, ended, link, revokeIn, sentence, sizeText } from './dom.js';
import { dialectChoices } from './dialects.js';
import { State } from './entries.js';
import { textForms } from './forms.js';
import { shownPart } from './images.js';
import { isReadable, kindAdvice, kindLabels } from './kinds.js';
import { drawnName, spokenName } from './spelt-names.js';

const unaffected = 'The other files are not affected.';

function problemList(problems) {
    const shown = element('ul', '', 'problems');
    shown.append(...problems.map(({ line, text }) => element('li', line < 0 ? sentence(text) : `In line ${line}, ${ended(text)}`)));
    return shown;
}

// What an entry's row says, and the links and buttons it offers, by its state.
function contents(entry, act, previewed) {
    const { names, size, state } = entry;
    const blob = () => entry.blob;
    const asItIs = names.asItIs ? [link(blob, names.asItIs, `Download ${names.asItIs} as it is${entry.image ? ' on the disk' : ''}`)] : [];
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
            ? { message: `This file is damaged. ${sentence(entry.damage)} ${unaffected}`, actions: [link(blob, names.asItIs, `Download the ${sizeText(size)} that could be read`)] }
            : { about: 'nothing could be read', message: `This file is damaged. ${sentence(entry.damage)} Nothing of it could be read: copy it again from another disk, if you have one. ${unaffected}` };
    case State.listed: {
        const { problems } = entry;
        return {
            message: `Listed as ${entry.listed.dialect}` + (problems.length ? `, with ${counted(problems.length, 'problem')}:` : '.'),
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
            message: kindAdvice[entry.kind](entry.kindDetail),
            more: entry.problems?.length ? [problemList(entry.problems)] : [],
            actions: [button('Convert anyway', () => act.convertAnyway(entry), `Convert anyway: ${spokenName(entry.shown)}`), ...asItIs],
        };
    default:
        return { message: 'Waiting to be converted…' };
    }
}

// The entry's row, made or made again; view.rows keeps it, and view.act is what its buttons do. What
// another part of the page put in it to stay (the preview's panel) stays, after the rest.
export function renderEntry(entry, view) {
    const { act, rows, preview } = view;
    if (!rows.has(entry)) rows.set(entry, element('li'));
    const row = rows.get(entry);
    const kept = row.querySelectorAll(':scope > [data-kept]');
    const { about, message, more = [], actions = [] } = contents(entry, act, preview?.entry === entry);
    const extras = [textForms(entry, act), dialectChoices(entry, act)];
    const kind = about ? undefined : kindLabels[entry.kind];
    revokeIn(row);
    row.dataset.name = entry.path;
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

// A folder's row, and a disk image's, say 'damaged' and 'error' as an entry's do, and else
// 'folder' and 'read'.
function folderRow(image, { entry, parts }) {
    const row = element('li');
    row.dataset.name = `${image.path}/${parts.join('/')}`;
    row.dataset.state = entry.damage ? State.damaged : 'folder';
    const name = element('strong');
    name.append(...drawnName(`${parts.map(shownPart).join('/')}/`));
    row.append(name, ' ', element('span', 'folder'),
        ...(entry.damage ? [element('p', `This folder is damaged. ${sentence(entry.damage)} ${unaffected}`)] : []));
    return row;
}

// A disk image's row: what it is, the place of its zip (which view.zipPlaces keeps), and a row for
// each of its folders and files in tree order, or why it was not read. Its files' rows are the
// entries' own.
export function renderImage(image, view) {
    const row = element('li', '', 'image');
    row.dataset.name = image.path;
    row.append(element('strong', image.path), ' ');
    if (image.refused) {
        row.dataset.state = State.error;
        row.append(element('span', 'not read'), element('p', image.refused));
        return row;
    }
    const zipPlace = element('div', '', 'actions zip');
    view.zipPlaces.set(image, zipPlace);
    row.dataset.state = 'read';
    const adding = element('div', '', 'actions');
    adding.append(button('Add files to this disk', () => view.act.addFiles(image), `Add files to this disk: ${image.path}`));
    row.append(element('span', `${image.fileSystem} disk, ${image.density}, ${counted(image.files.length, 'file')}`));
    if (image.damage) row.append(element('p', `The image itself is damaged. ${sentence(image.damage)} Its files below are what could be read.`));
    row.append(zipPlace, adding);
    const inside = element('ul', '', 'files');
    inside.setAttribute('aria-label', `Files on ${image.path}`);
    inside.append(...image.tree.map((each) => (each.file ? renderEntry(each.file, view) : folderRow(image, each))));
    row.append(inside);
    return row;
}
