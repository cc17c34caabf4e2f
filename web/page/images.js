// A disk image as the page shows it: what the report made of it, its rows in tree order, and why
// it was refused, if it was, all in the library's words.
import { named } from './atari.js';
import { sentence } from './dom.js';

/**
 * Why the report did not read an image, in words that say what to do: the error's words and the
 * reader's, the damage of what was read, and what a person can do, each a sentence of its own.
 * @param {import('./atari.js').Atari} atari
 * @param {import('./atari-files.js').ImageAnswer} image
 */
export function refusal(atari, { error, why, damage }) {
    // What an archive's damage left is no answer of its own: the damage is why.
    const { shown, about } = named(atari, 'ImageError', damage ? 'damaged' : error);
    return `${shown}. ${sentence(damage || why)} ${about}`;
}

/**
 * The rows that a row holds, with it first: it and the rows after it that are deeper, each
 * naming its holder by its place among these, and its depth below the first.
 * @param {import('./atari-files.js').Row[]} rows
 * @returns {import('./atari-files.js').Row[]}
 */
export function heldBy(rows, at) {
    let end = at + 1;
    while (end < rows.length && rows[end].depth > rows[at].depth) ++end;
    return rows.slice(at, end).map((row, i) => ({ ...row, parent: i ? row.parent - at : -1, depth: row.depth - rows[at].depth }));
}

/**
 * The names of the rows that hold a row, from the first of rows (not itself) down, and its own.
 * It takes time in the depth alone, and is asked only for a download or a zip.
 * @param {{ name: string, parent: number }[]} rows
 */
export function partsBelow(rows, at, top = 0) {
    const parts = [];
    for (let row = at; row > top && row >= 0; row = rows[row].parent) parts.push(rows[row].name);
    return parts.reverse();
}

// A date as a disk or a zip keeps it ('YYYY-MM-DD HH:MM', local time), as milliseconds; none for ''.
export function dateOf(modified) {
    const found = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})$/.exec(modified ?? '');
    if (!found) return undefined;
    const [year, month, day, hour, minute] = found.slice(1).map(Number);
    return new Date(year, month - 1, day, hour, minute).getTime();
}
