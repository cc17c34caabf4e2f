// A name that a disk stored, as the Atari module spells it (the Unicode form, docs/unicode.md):
// drawn with its inverse video in inverse, and said in words, with no brace read aloud. A brace
// is always a name: {INV} and {/INV} around inverse video, any other a control code.
import { element } from './dom.js';

// The name's pieces in order: { text, inverse } for a run of characters, { control } for a code.
function piecesOf(name) {
    const pieces = [];
    let inverse = false;
    for (const [, mark, text] of String(name).matchAll(/\{([^{}]*)\}|([^{]+|\{)/g)) {
        if (mark === 'INV' || mark === '/INV') inverse = mark === 'INV';
        else if (mark !== undefined) pieces.push({ control: mark });
        else pieces.push({ text, inverse });
    }
    return pieces;
}

// The name as nodes to put in an element: inverse video in a span of its own, which the style
// draws in inverse and says the start and end of; a control code as its name in a box.
export function drawnName(name) {
    return piecesOf(name).map((piece) => {
        if (piece.control !== undefined) return element('span', piece.control, 'control');
        return piece.inverse ? element('span', piece.text, 'inverse-name') : piece.text;
    });
}

// The name in words, for a label: inverse video said to start and end, as the preview says it,
// blanks run together.
export function spokenName(name) {
    return piecesOf(name)
        .map((piece) => (piece.control !== undefined ? ` ${piece.control} ` : piece.inverse ? ` inverse: ${piece.text} end inverse ` : piece.text))
        .join('').replace(/\s+/g, ' ').trim();
}
