// To Atari on a text of any size: read back a piece at a time, each piece whole lines, so that the
// page answers between pieces, shows how far it has come and can stop when asked. The module
// reads each piece as it reads a whole text (atari-text.js); what depends on the whole is put
// together here: the form, told by the first piece's mark, and asked for when any piece reads
// differently in the two forms; and each problem's line, counted from the text's start.
import { toAtascii } from './atari-text.js';

const pieceSize = 1 << 20;
const lineFeed = 10;

// Whether the text is read in more than one piece: then the page shows how far it has come.
export const inPieces = (bytes) => bytes.length > pieceSize;

// Where the piece from `at` ends: after the last line feed within a piece's size, or, for a line
// longer than that, after its own line feed; at the text's end for the last.
function pieceEnd(bytes, at) {
    if (at + pieceSize >= bytes.length) return bytes.length;
    const last = bytes.lastIndexOf(lineFeed, at + pieceSize - 1);
    if (last >= at) return last + 1;
    const next = bytes.indexOf(lineFeed, at + pieceSize);
    return next < 0 ? bytes.length : next + 1;
}

function linesIn(piece) {
    let count = 0;
    for (let at = piece.indexOf(lineFeed); at >= 0; at = piece.indexOf(lineFeed, at + 1)) ++count;
    return count;
}

/**
 * The text's bytes as ATASCII, in the form given or else the one its mark tells: { form, problems,
 * parts }, parts the ATASCII a piece a part; { form: 'unknown' } when the page must ask which form
 * it is; or { stopped: true }. onProgress(done, total) is told after each piece, and stopped() is
 * asked before each but the first.
 */
export async function readBack(atari, bytes, form, { onProgress = () => {}, stopped = () => false } = {}) {
    let reading = form;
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
        const made = await toAtascii(atari, piece, reading);
        // A later piece is read in the form of the first; without a form, it must read as plain text.
        if (made.form === 'unknown' || (at > 0 && reading === undefined && made.form !== 'plain')) return { form: 'unknown' };
        if (at === 0 && made.form === 'unicode') reading = 'unicode';
        problems.push(...made.problems.map((problem) => ({ ...problem, line: problem.line + lines })));
        parts.push(made.atascii);
        lines += linesIn(piece);
        at = end;
        onProgress(at, bytes.length);
    } while (at < bytes.length);
    return { form: reading ?? 'plain', problems, parts };
}
