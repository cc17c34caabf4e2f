// The preview's panel: it opens in the row of the file that it shows, under the row's buttons, so
// that it is where the person is, and scrolls into sight there; Close and Escape close it, with
// the focus back on the row's Preview button, which says whether its preview is open.
import { drawPreview } from './preview.js';

// The panel's elements, found once: the panel moves from row to row, and out of the page with
// the rows when the list is cleared. entry and row are those previewed, if any.
export function previewPanel(document) {
    const $ = (id) => document.getElementById(id);
    const panel = {
        section: $('preview-section'),
        title: $('preview-title'),
        screen: $('preview'),
        note: $('copy-note'),
        text: $('copy-text'),
        entry: undefined,
        row: undefined,
    };
    const { parentElement, nextSibling } = panel.section;
    panel.home = { parentElement, nextSibling };
    $('preview-close').addEventListener('click', () => closePreview(panel));
    panel.section.addEventListener('keydown', (event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        closePreview(panel);
    });
    return panel;
}

const previewButton = (row) => row?.querySelector(':scope > .actions button[aria-controls="preview-section"]');

/**
 * Shows bytes of the entry in its row: title is the nodes of the panel's title, names the control
 * codes' names; with focus, the focus goes to the title, as it does when a person asks.
 */
export function openPreview(panel, entry, row, bytes, { title, names, focus = false }) {
    panel.title.replaceChildren(...title);
    drawPreview(panel.screen, bytes, { names });
    panel.note.hidden = true;
    panel.text.hidden = true;
    if (panel.row !== row) {
        previewButton(panel.row)?.setAttribute('aria-expanded', 'false');
        row.append(panel.section);
    }
    Object.assign(panel, { entry, row });
    panel.section.hidden = false;
    previewButton(row)?.setAttribute('aria-expanded', 'true');
    if (focus) {
        panel.title.tabIndex = -1;
        panel.title.focus({ preventScroll: true });
    }
    panel.section.scrollIntoView({ block: 'nearest' });
}

// Closes the panel; back, the focus goes back to the row's Preview button.
export function closePreview(panel, { back = true } = {}) {
    const button = previewButton(panel.row);
    panel.section.hidden = true;
    button?.setAttribute('aria-expanded', 'false');
    panel.entry = undefined;
    if (back) button?.focus();
}

// Closes the panel and puts it back where the page started it, out of the rows, which the list's
// Clear takes away.
export function putPreviewAway(panel) {
    closePreview(panel, { back: false });
    panel.home.parentElement.insertBefore(panel.section, panel.home.nextSibling);
    panel.row = undefined;
}
