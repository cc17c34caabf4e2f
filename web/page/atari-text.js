// The text forms through the Atari formats' module (docs/unicode.md): ATASCII as the Unicode form,
// a PC's text back to ATASCII, and the control codes' names as the Unicode form spells them.
import { run } from './atari.js';

const endOfLine = 155;

// ATASCII bytes as the Unicode form, UTF-8 that reads as the Atari showed them.
export async function toUnicode(atari, bytes) {
    return (await run(atari, 'to_unicode', bytes)).data;
}

// A PC's text as ATASCII: in the form named, 'unicode' or 'plain', or else in the one that its
// mark tells. The form read is 'unicode', 'plain', or 'unknown' when the text has no mark and
// the two forms read it differently: then nothing is converted, and the page asks which it is.
// Each problem has the text's line and column (0 for the whole line) from 1.
export async function toAtascii(atari, bytes, form) {
    const code = form === undefined ? 0 : { unicode: 1, plain: 2 }[form];
    if (code === undefined) throw new Error(`There is no text form named ${form}.`);
    const { lines: [[formRead], ...problems], data } = await run(atari, 'to_atascii', bytes, code);
    return {
        form: formRead,
        atascii: data,
        problems: problems.map(([line, column, text]) => ({ line: Number(line), column: Number(column), text })),
    };
}

// The control codes' names, byte by byte, as the Unicode form spells them in braces: the module
// spells each byte on a line of its own, and a line that is one name in braces is a control code.
// Asked of the module once, then kept with it.
export async function controlNames(atari) {
    if (!atari.names) {
        const codes = Array.from({ length: 256 }, (_, code) => code).filter((code) => code !== endOfLine);
        const spelt = new TextDecoder().decode(await toUnicode(atari, Uint8Array.from(codes.flatMap((code) => [code, endOfLine]))));
        const [, ...lines] = spelt.split('\n');
        const names = new Map();
        codes.forEach((code, i) => {
            const name = /^\{([^{}]+)\}$/.exec(lines[i])?.[1];
            if (name) names.set(code, name);
        });
        atari.names = names;
    }
    return atari.names;
}
