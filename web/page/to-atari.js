// To Atari on a text of any size: read back a piece at a time, each piece whole lines, so that the
// page answers between pieces, shows how far it has come and can stop when asked. The module
// reads each piece in the text's one form as it reads a whole text (atari-text.js); each
// problem's line is counted here from the text's start.
import { toAtascii } from './atari-text.js';

const pieceSize = 1 << 20;
const lineFeed = 10;

/**
 * Whether the text is read in more than one piece: then the page shows how far it has come.
 * @param {Uint8Array} bytes
 */
export const inPieces = (bytes) => bytes.length > pieceSize;

/**
 * Where the piece from `at` ends: after the last line feed within a piece's size, or, for a line
 * longer than that, after its own line feed; at the text's end for the last.
 * @param {Uint8Array} bytes
 * @param {number} at
 */
function pieceEnd(bytes, at) {
    if (at + pieceSize >= bytes.length) return bytes.length;
    const last = bytes.lastIndexOf(lineFeed, at + pieceSize - 1);
    if (last >= at) return last + 1;
    const next = bytes.indexOf(lineFeed, at + pieceSize);
    return next < 0 ? bytes.length : next + 1;
}

/** @param {Uint8Array} piece */
function linesIn(piece) {
    let count = 0;
    for (let at = piece.indexOf(lineFeed); at >= 0; at = piece.indexOf(lineFeed, at + 1)) ++count;
    return count;
}

/**
 * @typedef {{ line: number, column: number, text: string }} TextProblem
 * @typedef {{ form: string, problems: TextProblem[], parts: Uint8Array[] } | { stopped: true }} ReadBack
 */

/**
 * The text's bytes as ATASCII in its form ('unicode' or 'plain'): { form, problems, parts }, parts
 * the ATASCII a piece a part; or { stopped: true }. onProgress(done) is told after each piece, and
 * stopped() is asked before each but the first.
 * @param {import('./atari.js').Atari} atari
 * @param {Uint8Array} bytes
 * @param {string} form
 * @param {{ onProgress?: (done: number) => void, stopped?: () => boolean }} [how]
 * @returns {Promise<ReadBack>}
 */
export async function readBack(atari, bytes, form, { onProgress = () => {}, stopped = () => false } = {}) {
    /** @type {TextProblem[]} */
    const problems = [];
    const parts = [];
    let lines = 0;
    let at = 0;
    do {
        if (at > 0) {
            // The page draws and answers before the next piece.
            await new Promise((resolve) => setTimeout(resolve));
            if (stopped()) return { stopped: true };
        }
        const end = pieceEnd(bytes, at);
        const piece = bytes.subarray(at, end);
        const made = await toAtascii(atari, piece, form);
        problems.push(...made.problems.map((problem) => ({ ...problem, line: problem.line + lines })));
        parts.push(made.atascii);
        lines += linesIn(piece);
        at = end;
        onProgress(at);
    } while (at < bytes.length);
    return { form, problems, parts };
}
