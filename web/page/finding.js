// The filter (filter.js) applied to the whole list: each loose file's row shown or hidden, each
// disk image's files counted and, where drawn, shown or hidden, and each container's row. A row
// is touched only where it changes, so that a keystroke costs little more than looking at every
// entry once.
import { filterContainer, filterFiles } from './disk-rows.js';
import { shows } from './filter.js';

// How many of the list's files the filter shows.
export function filterList(list, view) {
    let shown = 0;
    for (const entry of list.loose) {
        const visible = shows(view.filter, entry);
        shown += Number(visible);
        const row = view.rows.get(entry);
        if (row && row.hidden === visible) row.hidden = !visible;
    }
    for (const container of list.containers) {
        if (container.files) shown += filterFiles(container, view);
        else filterContainer(container, view);
    }
    return shown;
}
