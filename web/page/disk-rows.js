// A disk image's row: what it is, the place of its zip, and its files, which fold away under its
// name; or why it was not read; or, for a zip, what was left out of it. Its files' rows are drawn
// only once it is first unfolded, and follow the filter (filter.js) once drawn; while folded, it
// says how many of them the filter shows.
import { button, counted, element, grouped, sentence } from './dom.js';
import { State } from './entries.js';
import { imageFound, isFiltering, searchIndex, showsContainer, showsEach } from './filter.js';
import { atDepth, renderEntry, unaffected } from './rows.js';
import { drawnName, spokenName } from './spelt-names.js';

// More disks than this in the list, and each starts folded, and those that started unfolded fold.
export const fewDisks = 4;

// A folder's row, and a disk image's, say 'damaged' and 'error' as an entry's do, and else
// 'folder' and 'read'. A folder shows its own name at its depth.
function folderRow({ name, depth, damage }) {
    const row = element('li');
    row.dataset.name = name;
    atDepth(row, depth);
    row.dataset.state = damage ? State.damaged : 'folder';
    row.setAttribute('aria-label', `${spokenName(name)}, folder${damage ? ', damaged' : ''}`);
    const shown = element('strong');
    shown.append(...drawnName(`${name}/`));
    row.append(shown, ' ', element('span', 'folder'),
        ...(damage ? [element('p', `This folder is damaged. ${sentence(damage)} ${unaffected}`)] : []));
    return row;
}

// The rows of the image's folders and files, in tree order, one for each of its rows but its own.
function drawFiles(image, view, disk) {
    let file = 0;
    disk.rows = image.rows.slice(1).map((each) => (each.type === 'folder' ? folderRow(each) : renderEntry(image.files[file++], view)));
    disk.inside.append(...disk.rows);
    disk.drawn = true;
    filterFiles(image, view);
}

// Whether the rows of the image's files are drawn: until then, its files' rows are not made.
export const isDrawn = (view, image) => Boolean(view.images.get(image)?.drawn);

/** Folds or unfolds the image's files; touched, as the person asked, so that it stays so. */
export function unfold(image, view, open, { touched = false } = {}) {
    const disk = view.images.get(image);
    disk.open = open;
    disk.touched ||= touched;
    if (open && !disk.drawn) drawFiles(image, view, disk);
    disk.inside.hidden = !open;
    disk.toggle.setAttribute('aria-expanded', String(open));
    disk.row.setAttribute('aria-label', `${image.path}, ${disk.about}, ${open ? 'unfolded' : 'folded'}`);
}

/** The disks' rows, as the keys of the list (row-keys.js) fold them. */
export const diskKeys = (view) => ({
    isOpen: (row) => view.rowImages.get(row) && view.images.get(view.rowImages.get(row)).open,
    fold: (row, open) => unfold(view.rowImages.get(row), view, open, { touched: true }),
});

// Folds the disks that started unfolded, as the list comes to hold more than a few.
export function foldWhenMany(containers, view) {
    for (const image of containers.filter((each) => each.files)) {
        const disk = view.images.get(image);
        if (disk.open && !disk.touched) unfold(image, view, false);
    }
}

// The filter applied to the image's row and its files' rows, as drawn; how many files it shows.
export function filterFiles(image, view) {
    const { filter } = view;
    const disk = view.images.get(image);
    const filtering = isFiltering(filter);
    const diskFound = imageFound(filter, image);
    const shown = showsEach(filter, image.files, disk.index, diskFound);
    const count = shown.filter(Boolean).length;
    if (disk.row.hidden !== (filtering && count === 0)) disk.row.hidden = !disk.row.hidden;
    const matches = count < image.files.length ? `, ${grouped(count)} shown` : '';
    if (disk.matches.textContent !== matches) disk.matches.textContent = matches;
    if (disk.drawn) {
        // A folder shows while a file that it holds does, or while nothing is filtered.
        const folders = [];
        const seen = new Set();
        let file = 0;
        image.rows.slice(1).forEach((each, at) => {
            while (folders.length && image.rows[folders.at(-1) + 1].depth >= each.depth) folders.pop();
            if (each.type === 'folder') {
                folders.push(at);
                return;
            }
            const visible = shown[file++];
            if (disk.rows[at].hidden === visible) disk.rows[at].hidden = !visible;
            for (let up = folders.length - 1; visible && up >= 0 && !seen.has(folders[up]); --up) seen.add(folders[up]);
        });
        image.rows.slice(1).forEach((each, at) => {
            if (each.type === 'folder' && disk.rows[at].hidden !== (filtering && !seen.has(at))) disk.rows[at].hidden = !disk.rows[at].hidden;
        });
    }
    return count;
}

// The filter applied to the row of a container that is not a read disk image.
export function filterContainer(container, view) {
    const { row } = view.images.get(container);
    if (row.hidden === showsContainer(view.filter, container)) row.hidden = !row.hidden;
}

/**
 * A disk image's row (view.images keeps its parts, view.rowImages the image of the row,
 * view.zipPlaces the place of its zip), folded
 * unless open; or the row of a disk image or a zip that was not read, or of a zip's note.
 */
export function renderImage(image, view, { open = true } = {}) {
    const row = element('li', '', 'image');
    row.dataset.name = image.path;
    row.append(element('strong', image.path), ' ');
    view.images.set(image, { row });
    if (image.refused) {
        row.setAttribute('aria-label', `${image.path}, not read`);
        row.dataset.state = State.error;
        row.append(element('span', 'not read'), element('p', image.refused));
        filterContainer(image, view);
        return row;
    }
    if (image.note) {
        row.setAttribute('aria-label', `${image.path}, zip`);
        row.dataset.state = 'note';
        row.append(element('span', 'zip'), element('p', image.note));
        filterContainer(image, view);
        return row;
    }
    const zipPlace = element('div', '', 'actions zip');
    view.zipPlaces.set(image, zipPlace);
    row.dataset.state = 'read';
    const toggle = button('Files', () => unfold(image, view, !view.images.get(image).open, { touched: true }), `Files on ${image.path}`);
    toggle.classList.add('fold');
    const adding = element('div', '', 'actions');
    // Adding is offered only where the writer can add; elsewhere the row says why not.
    adding.append(toggle, ...(image.cannotAdd ? [] : [button('Add files to this disk', () => view.act.addFiles(image), `Add files to this disk: ${image.path}`)]));
    const matches = element('span');
    const about = `${image.fileSystem} disk, ${image.density}, ${counted(image.files.length, 'file')}`;
    row.append(element('span', about), matches);
    if (image.damage) row.append(element('p', `The image itself is damaged. ${sentence(image.damage)} Its files below are what could be read.`));
    row.append(zipPlace, adding, ...(image.cannotAdd ? [element('p', sentence(image.cannotAdd), 'cannot-add')] : []));
    const inside = element('ul', '', 'files');
    inside.setAttribute('aria-label', `Files on ${image.path}`);
    row.append(inside);
    view.images.set(image, { row, inside, toggle, matches, about, index: searchIndex(image.files), rows: [], drawn: false, open: false, touched: false });
    view.rowImages.set(row, image);
    unfold(image, view, open);
    filterFiles(image, view);
    return row;
}
