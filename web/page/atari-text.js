// The text forms through the Atari formats' module (docs/unicode.md): ATASCII as the Unicode form,
// and a PC's text back to ATASCII.
import { placeOf, run } from './atari.js';

// ATASCII bytes as the Unicode form, UTF-8 that reads as the Atari showed them.
export async function toUnicode(atari, bytes) {
    return (await run(atari, 'to_unicode', bytes)).data;
}

/**
 * A PC's text as ATASCII, in the form given by its id ('unicode', 'plain'), or else in the one
 * that its mark tells ('by_mark'). The form read is 'unicode', 'plain', or 'by_mark' when the text
 * has no mark and the two forms read it differently: then nothing is converted, and the page asks
 * which it is. Each problem has the text's line and column (0 for the whole line) from 1.
 * @returns {Promise<{ form: string, atascii: Uint8Array, problems: { line: number, column: number, text: string }[] }>}
 */
export async function toAtascii(atari, bytes, form = 'by_mark') {
    const { records, data } = await run(atari, 'to_atascii', bytes, placeOf(atari, 'TextForm', form));
    return {
        form: records.converted[0].form,
        atascii: data,
        problems: (records.text_problem ?? []).map(({ line, column, text }) => ({ line: Number(line), column: Number(column), text })),
    };
}
