// The text forms (docs/unicode.md) through the Atari formats' module, as the page runs it: the
// Unicode form gives back every byte, and the way back reports what it must.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { deflateSync } from 'fflate';
import { loadAtari } from '../page/atari.js';
import { toAtascii, toUnicode } from '../page/atari-text.js';
import { allBytes, randomBytes, readModule } from './environment.js';

const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
const text = (bytes) => new TextDecoder().decode(bytes);
const utf8 = (string) => new TextEncoder().encode(string);

// Back as it was, with no problem but lines too long for the Atari's editor.
async function expectRoundTrip(atascii) {
    const back = await toAtascii(atari, await toUnicode(atari, atascii));
    assert.equal(back.form, 'unicode');
    assert.ok(Buffer.from(back.atascii).equals(Buffer.from(atascii)));
    for (const problem of back.problems) assert.equal(problem.column, 0, problem.text);
}

test('the Unicode form spells the bytes as the Atari showed them and gives every byte back', async () => {
    assert.equal(text(await toUnicode(atari, Uint8Array.of(0x7d, 0xc1, 0xc2, 0x9b, 0x02, 0x7b, 0xfd))),
        '{ATASCII}\n{CLEAR}{INV}AB{/INV}\n🮇♠{BELL}');
    await expectRoundTrip(allBytes);
    for (const value of allBytes) await expectRoundTrip(Uint8Array.of(value));
    await expectRoundTrip(randomBytes(1 << 18));
});

test('the control codes\' names come from the module', () => {
    assert.deepEqual(atari.schema.controls, new Map([
        [27, 'ESC'], [28, 'UP'], [29, 'DOWN'], [30, 'LEFT'], [31, 'RIGHT'], [125, 'CLEAR'], [126, 'BACK S'],
        [127, 'TAB'], [156, 'DEL LINE'], [157, 'INS LINE'], [158, 'CLR TAB'], [159, 'SET TAB'], [253, 'BELL'],
        [254, 'DELETE'], [255, 'INSERT'],
    ]));
});

test('text goes back to ATASCII in the form named or marked, with its problems', async () => {
    const plain = await toAtascii(atari, utf8(`10 REM é{}\r\n${'x'.repeat(121)}`), 'plain');
    assert.equal(plain.form, 'plain');
    assert.deepEqual([...plain.atascii], [...utf8('10 REM ?'), 123, 125, 155, ...utf8('x'.repeat(121))]);
    assert.deepEqual(plain.problems, [
        { line: 1, column: 8, text: '"é" (U+00E9) has no ATASCII character: it became "?"' },
        { line: 2, column: 0, text: 'the line is 121 characters long: the Atari\'s editor takes 120, so ENTER would cut it' },
    ]);

    assert.deepEqual(await toAtascii(atari, utf8('A{UP}')), { form: 'by_mark', atascii: new Uint8Array(), problems: [] });
    assert.deepEqual([...(await toAtascii(atari, utf8('A{UP}'), 'unicode')).atascii], [65, 28]);
    assert.deepEqual([...(await toAtascii(atari, utf8('A\t'))).atascii], [65, 127]);
    await assert.rejects(toAtascii(atari, utf8('A'), 'latin-1'), /has no TextForm latin-1/);
});
