// How the Atari showed each byte: the page's own table, drawn up from a description of the
// character set. Codes 128 to 255 are codes 0 to 127 in inverse video, except the control codes
// and the end of line. The table serves the preview only; the downloads are the module's bytes.

// Codes 0 to 31: graphics, then the escape and the four cursor arrows. The Atari's lines are two
// pixels wide, so the heavy box-drawing glyphs are the nearest.
const low = [
    '♥', '┣', '┃', '┛', '┫', '┓', '╱', '╲', '◢', '▗', '◣', '▝', '▘', '▔', '▁', '▖',
    '♣', '┏', '━', '╋', '●', '▄', '▎', '┳', '┻', '▌', '┗',
];

// Codes that move the cursor, edit the screen or sound the bell when printed: shown as a mark
// that names what they do.
export const controls = new Map([
    [27, 'escape'],
    [28, 'cursor up'],
    [29, 'cursor down'],
    [30, 'cursor left'],
    [31, 'cursor right'],
    [125, 'clear screen'],
    [126, 'backspace'],
    [156, 'delete line'],
    [157, 'insert line'],
    [158, 'clear tab stop'],
    [159, 'set tab stop'],
    [253, 'bell'],
    [254, 'delete character'],
    [255, 'insert character'],
]);

export const endOfLine = 155;
export const tab = 127;

// The glyph of a code below 128, drawn the right way round.
export function glyph(code) {
    if (code < low.length) return low[code];
    switch (code) {
    case 96: return '♦';
    case 123: return '♠';
    default: return String.fromCharCode(code);
    }
}

// What one byte is on the screen: a mark, the end of a line, a tab, or a glyph and whether it
// is drawn in inverse video.
export function cell(byte) {
    if (controls.has(byte)) return { mark: controls.get(byte) };
    if (byte === endOfLine) return { endOfLine: true };
    if (byte === tab) return { tab: true };
    return { glyph: glyph(byte & 0x7f), inverse: byte >= 0x80 };
}
