// The list from the keyboard, in the way of ARIA's treegrid: the list is one tab stop, on the row
// last used or else the first shown, and a row's downloads and buttons are reached from it by the
// arrow keys. Up and Down move from row to row, Home and End to the first and the last; Right
// unfolds a folded disk, or else reaches the row's first action; Left folds an unfolded disk, or
// goes to the disk that holds the row; Enter unfolds or folds a disk, or opens a file's preview,
// or where it has none reaches the row's first action without pressing it. Among a row's actions,
// Left and Right move, Home and End go to the first and the last, Up and Down to the rows around,
// and Escape back to the row.

// A row: each entry's, folder's, disk's and container's, at any depth.
const rowSelector = '.list .files > li';
const actionsOf = (row) => [...row.querySelectorAll(':scope > .actions > a, :scope > .actions > button')];

// The row that holds the tab stop (stop.row); its actions, and every other row, have none.
function takeTabStop(stop, row) {
    if (stop.row === row) return;
    stop.row?.setAttribute('tabindex', '-1');
    row?.setAttribute('tabindex', '0');
    stop.row = row;
}

const shownRows = (list) => [...list.querySelectorAll(rowSelector)].filter((row) => row.checkVisibility());
// Whether the row is in the list and not hidden, as far as the page hides rows: no style is read.
const isShown = (list, row) => Boolean(row && list.contains(row) && !row.closest('[hidden]'));

// The tab stop kept on a row that shows: the one that holds it, or else the first shown.
function keepTabStop(stop) {
    if (!isShown(stop.list, stop.row)) takeTabStop(stop, [...stop.list.querySelectorAll(rowSelector)].find((row) => isShown(stop.list, row)));
}

// Rows and actions added to the list join no tab order of their own.
function untab(node) {
    if (!(node instanceof Element)) return;
    const rows = [...(node.matches(rowSelector) ? [node] : []), ...node.querySelectorAll(rowSelector)];
    for (const row of rows) {
        if (row.getAttribute('tabindex') !== '0') row.setAttribute('tabindex', '-1');
        for (const action of actionsOf(row)) action.setAttribute('tabindex', '-1');
    }
    const box = node.parentElement;
    if (box?.matches('.actions') && box.parentElement?.matches(rowSelector) && node.matches('a, button')) node.setAttribute('tabindex', '-1');
    for (const action of node.querySelectorAll('a, button')) {
        if (action.parentElement?.matches('.actions') && action.parentElement.parentElement?.matches(rowSelector)) action.setAttribute('tabindex', '-1');
    }
}

function focusRow(stop, row) {
    if (!row) return;
    takeTabStop(stop, row);
    row.focus();
}

// What a key does on a row; fold(row, open) folds a disk's row or unfolds it, and says whether it was one.
function onRow(stop, row, key, { fold, isOpen }) {
    const rows = shownRows(stop.list);
    const at = rows.indexOf(row);
    const parent = row.parentElement.closest(rowSelector);
    const actions = actionsOf(row).filter((action) => action.checkVisibility());
    switch (key) {
    case 'ArrowDown': return focusRow(stop, rows[at + 1]);
    case 'ArrowUp': return focusRow(stop, rows[at - 1]);
    case 'Home': return focusRow(stop, rows[0]);
    case 'End': return focusRow(stop, rows.at(-1));
    case 'ArrowRight': return isOpen(row) === false ? fold(row, true) : actions[0]?.focus();
    case 'ArrowLeft': return isOpen(row) === true ? fold(row, false) : focusRow(stop, parent);
    case 'Enter': {
        if (isOpen(row) !== undefined) return fold(row, !isOpen(row));
        const preview = actions.find((action) => action.matches('[aria-controls="preview-section"]'));
        return preview ? preview.click() : actions[0]?.focus();
    }
    default: return 'unhandled';
    }
}

function onAction(stop, row, action, key) {
    const actions = actionsOf(row).filter((each) => each.checkVisibility());
    const at = actions.indexOf(action);
    const rows = shownRows(stop.list);
    switch (key) {
    case 'ArrowRight': return actions[at + 1]?.focus();
    case 'ArrowLeft': return actions[at - 1]?.focus();
    case 'Home': return actions[0].focus();
    case 'End': return actions.at(-1).focus();
    case 'ArrowDown': return focusRow(stop, rows[rows.indexOf(row) + 1]);
    case 'ArrowUp': return focusRow(stop, rows[rows.indexOf(row) - 1]);
    case 'Escape': return focusRow(stop, row);
    default: return 'unhandled';
    }
}

/**
 * Listens to the list (the element that holds its groups) for the keys above. disks.isOpen(row)
 * is whether a disk's row is unfolded, undefined for any other row; disks.fold(row, open) folds
 * or unfolds it. Its keep(), called once the filter has hidden rows, keeps the tab stop on one
 * that shows.
 */
export function rowKeys(list, disks) {
    const stop = { list, row: undefined };
    new MutationObserver((changes) => {
        for (const { addedNodes } of changes) addedNodes.forEach(untab);
        keepTabStop(stop);
    }).observe(list, { childList: true, subtree: true });
    list.addEventListener('focusin', (event) => {
        const row = event.target.closest?.(rowSelector);
        if (row && (event.target === row || actionsOf(row).includes(event.target))) takeTabStop(stop, row);
    });
    list.addEventListener('keydown', (event) => {
        if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
        const row = event.target.closest?.(rowSelector);
        if (!row) return;
        let done = 'unhandled';
        if (event.target === row) done = onRow(stop, row, event.key, disks);
        else if (actionsOf(row).includes(event.target)) done = onAction(stop, row, event.target, event.key);
        if (done !== 'unhandled') event.preventDefault();
    });
    return { keep: () => keepTabStop(stop) };
}
