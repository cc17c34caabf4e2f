// The status line: its counts written one way, a text for a PC told apart from what was not
// converted, and counts that follow what was done since, in each browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { State } from '../page/entries.js';
import { summary } from '../page/status.js';
import { convertAnyway, drop, openPage } from './browsers.js';
import { eachBrowser } from './each-browser.js';
import { page } from './environment.js';

const none = { images: 0, zips: 0 };
const many = (count, fields) => Array.from({ length: count }, () => ({ ...fields }));

test('the status counts in numbers written one way, and tells a text for a PC what To Atari does', () => {
    const pc = { state: State.flagged, kind: 'pc' };
    const cases = [
        [[...many(2384, { state: State.converted, kind: 'text' }), ...many(1001, { state: State.flagged, kind: 'data' })], { refused: { images: 1200, zips: 0 }, zippable: 2384 },
            '2,384 of 3,385 converted, 1,001 not text, 1,200 disk images not read. Download each file from its row, or them all in one zip.'],
        [[pc], { refused: none, zippable: 0 }, '1 text for a PC. To Atari in its row makes it ATASCII again, for the Atari.'],
        [[pc, pc], { refused: none, zippable: 0 }, '2 texts for a PC. To Atari in each one\'s row makes it ATASCII again, for the Atari.'],
        [[{ ...pc, toAtari: { blob: new Blob() } }], { refused: none, zippable: 0 }, '1 text for a PC, 1 made ATASCII by To Atari. Download each file from its row.'],
        [[pc, { state: State.converted, kind: 'text' }], { refused: none, zippable: 1 }, '1 of 2 converted, 1 text for a PC. Download each file from its row.'],
        [[], { refused: { images: 1, zips: 0 }, zippable: 0 }, '1 disk image not read. Nothing was converted: each row says why, and what to do.'],
    ];
    for (const [entries, counts, said] of cases) assert.equal(summary(entries, counts), said);
});

const status = (tab) => tab.$eval('#status', (p) => p.textContent);
const statusIs = (tab, text) => tab.waitForFunction((wanted) => document.getElementById('status').textContent === wanted, {}, text);
const row = (name) => `li[data-name="${name}"]`;

eachBrowser((browser) => {
    test('To Atari and Convert anyway leave the status counting what they made', async () => {
        const { tab } = await openPage(browser, page);
        await drop(tab, [['README.TXT', Buffer.from('10 PRINT "HI"\r\n')]]);
        await statusIs(tab, '1 text for a PC. To Atari in its row makes it ATASCII again, for the Atari.');
        await tab.click(`${row('README.TXT')} button[aria-label="To Atari: README.TXT"]`);
        await statusIs(tab, '1 text for a PC, 1 made ATASCII by To Atari. Download each file from its row.');

        await drop(tab, [['GAME.COM', Uint8Array.from([255, 255, 0x00, 0x20, 0x01, 0x20, 155, 127])], ['HELLO.LST', Buffer.from('10 PRINT "HELLO"\x9b', 'latin1')]]);
        await statusIs(tab, '1 of 3 converted, 1 text for a PC, 1 made ATASCII by To Atari, 1 not text. Download each file from its row.');
        await convertAnyway(tab, row('GAME.COM'));
        assert.equal(await status(tab), '2 of 3 converted, 1 text for a PC, 1 made ATASCII by To Atari. Download each file from its row, or them all in one zip.');
    });
});
