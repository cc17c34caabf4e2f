// Draws ATASCII bytes into an element as the Atari's screen showed them, one cell a character. A
// view only: nothing here touches what is downloaded.
import { cell, endOfLine, shapes } from './atascii.js';

// The screen editor's rows, as the Atari's technical reference manual describes them: 40 columns
// with the OS's left and right margins at columns 2 and 39, so 38 characters on a logical line's
// first row and on each row after it. A logical line holds up to three rows; that bounds what
// RETURN reads back, not where printed characters land, so a longer line goes on wrapping every
// 38. The style shows these rows in the 40-column view and runs them together in the other.
const screenRow = 38;

// A shape as rectangles of dots, [x, y, width, height]: each run of dots in a row, taken on down
// through the rows below that hold the same run.
function rectangles(rows) {
    const found = [];
    const runs = (bits) => {
        const all = [];
        for (let x = 0; x < 8; ++x) {
            if (!(bits & (0x80 >> x))) continue;
            let end = x;
            while (end < 8 && bits & (0x80 >> end)) ++end;
            all.push([x, end - x]);
            x = end;
        }
        return all;
    };
    const open = new Map();
    rows.forEach((bits, y) => {
        const here = new Set(runs(bits).map(([x, width]) => `${x} ${width}`));
        for (const [key, rectangle] of open) {
            if (here.has(key)) {
                ++rectangle[3];
                here.delete(key);
            } else {
                open.delete(key);
            }
        }
        for (const key of here) {
            const [x, width] = key.split(' ').map(Number);
            const rectangle = [x, y, width, 1];
            found.push(rectangle);
            open.set(key, rectangle);
        }
    });
    return found;
}

// The style of each drawn byte: its shape as background layers of solid colour, one a rectangle,
// in dots of the cell; in inverse video, the dots left clear are the ones coloured. Added once to
// the page's own style sheet through its rules, which the page's policy leaves to the script.
function addShapes(document) {
    const sheet = [...document.styleSheets].find((candidate) =>
        [...candidate.cssRules].some((rule) => rule.selectorText === '.atari .g'));
    if ([...sheet.cssRules].some((rule) => rule.selectorText === '.atari .b0')) return;
    // A layer's position in percent is where the layer's own point of that percentage meets the
    // cell's: at from / (8 - size) of the way across.
    const at = (from, size) => (size === 8 ? 0 : (100 * from) / (8 - size));
    for (const [code, rows] of shapes) {
        for (const byte of [code, code | 0x80]) {
            const bits = byte === code ? rows : rows.map((row) => ~row & 0xff);
            const layers = rectangles(bits).map(([x, y, width, height]) =>
                `linear-gradient(var(--atari-text) 0 0) ${at(x, width)}% ${at(y, height)}% / ${12.5 * width}% ${12.5 * height}% no-repeat`);
            sheet.insertRule(`.atari .b${byte} { background: ${[...layers, 'var(--atari-back)'].join(', ')}; }`,
                sheet.cssRules.length);
        }
    }
}

// One cell's element, which the drawing clones: a drawn shape over the text that stands for it
// (copied, and read aloud), or a control code's glyph named for a screen reader and a tooltip.
function drawnCell(document, byte, name) {
    const shown = cell(byte);
    const span = document.createElement('span');
    if (shapes.has(shown.code)) span.className = `g b${byte}`;
    span.textContent = shown.text;
    if (name) {
        span.setAttribute('role', 'img');
        span.setAttribute('aria-label', `{${name}}`);
        span.title = `{${name}}`;
    }
    return span;
}

// The drawing as far as it has come: its lines; the line and the row being drawn (none between
// lines), and the cells in each; where characters go, the row or the stretch of inverse video
// at its end; the plain characters not yet added there; and each drawn cell made, to be cloned.
const newDrawing = (document, names) => ({
    document, names, fragment: document.createDocumentFragment(), made: new Map(), line: null, lineCells: 0, row: undefined, cells: 0, target: undefined, run: '',
});

function span(document, className) {
    const node = document.createElement('span');
    node.className = className;
    return node;
}

function flush(drawing) {
    if (!drawing.run) return;
    drawing.target.append(drawing.run);
    drawing.run = '';
}

function newRow(drawing) {
    flush(drawing);
    drawing.row = span(drawing.document, 'row');
    drawing.line.append(drawing.row);
    drawing.target = drawing.row;
    drawing.cells = 0;
}

function newLine(drawing) {
    drawing.line = span(drawing.document, 'line');
    drawing.lineCells = 0;
    drawing.fragment.append(drawing.line);
    newRow(drawing);
}

// A line's width in cells, which the style makes its own: laid out only once in sight, it cannot
// be as wide as what it holds.
function closeLine(drawing) {
    setInverse(drawing, false);
    flush(drawing);
    drawing.line.style.setProperty('--cells', drawing.lineCells);
}

function setInverse(drawing, inverse) {
    const { row, target } = drawing;
    if (inverse === (target !== row)) return;
    flush(drawing);
    drawing.target = inverse ? row.appendChild(span(drawing.document, 'inverse')) : row;
}

function endLine(drawing) {
    if (!drawing.line) newLine(drawing);
    closeLine(drawing);
    drawing.row.append('\n');
    drawing.line = null;
}

function drawByte(drawing, byte) {
    if (!drawing.line) newLine(drawing);
    else if (drawing.cells === screenRow) newRow(drawing);
    const shown = cell(byte);
    setInverse(drawing, shown.inverse);
    ++drawing.cells;
    ++drawing.lineCells;
    const name = drawing.names.get(byte);
    if (shown.drawn || name) {
        flush(drawing);
        const { made } = drawing;
        if (!made.has(byte)) made.set(byte, drawnCell(drawing.document, byte, name));
        drawing.target.append(made.get(byte).cloneNode(true));
    } else {
        drawing.run += shown.text;
    }
}

// names maps a control code's byte to its name, which is shown in braces: the library's, as the
// Atari module gives them; without them, none is shown. Runs of plain characters
// share one text node, and each stretch of inverse video within a row one span, so that 64 KiB
// stay quick to draw; the style says where a stretch starts and ends, in words that only a screen
// reader reads.
export function drawPreview(element, bytes, { names = new Map() } = {}) {
    const document = element.ownerDocument;
    addShapes(document);
    const drawing = newDrawing(document, names);
    for (const byte of bytes) {
        if (byte === endOfLine) endLine(drawing);
        else drawByte(drawing, byte);
    }
    if (drawing.line) closeLine(drawing);
    element.replaceChildren(drawing.fragment);
}
