// Draws ATASCII bytes into an element as the Atari showed them. A view only: nothing here
// touches what is downloaded.
import { cell } from './atascii.js';

// Short names for the marks, so that a line keeps its shape; the full meaning is the title.
const shortNames = new Map([
    ['escape', 'ESC'], ['cursor up', '↑'], ['cursor down', '↓'], ['cursor left', '←'],
    ['cursor right', '→'], ['clear screen', 'CLR'], ['backspace', 'BS'],
    ['delete line', 'DEL LINE'], ['insert line', 'INS LINE'], ['clear tab stop', 'CLR TAB'],
    ['set tab stop', 'SET TAB'], ['bell', 'BELL'], ['delete character', 'DEL'],
    ['insert character', 'INS'],
]);

export function drawPreview(element, bytes) {
    const document = element.ownerDocument;
    const fragment = document.createDocumentFragment();
    let run = '';
    let runInverse = false;
    const flush = () => {
        if (!run) return;
        if (runInverse) {
            const span = document.createElement('span');
            span.className = 'inverse';
            span.textContent = run;
            fragment.append(span);
        } else {
            fragment.append(run);
        }
        run = '';
    };
    for (const byte of bytes) {
        const shown = cell(byte);
        if (shown.mark) {
            flush();
            const mark = document.createElement('abbr');
            mark.className = 'mark';
            mark.title = shown.mark;
            mark.textContent = shortNames.get(shown.mark);
            fragment.append(mark);
            continue;
        }
        const inverse = Boolean(shown.inverse);
        if (inverse !== runInverse) {
            flush();
            runInverse = inverse;
        }
        run += shown.endOfLine ? '\n' : shown.tab ? '\t' : shown.glyph;
    }
    flush();
    element.replaceChildren(fragment);
}
