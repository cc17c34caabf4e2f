// The text forms in the page, in each browser: the Unicode form downloaded and copied, and To Atari
// back to the same ATASCII, asking which form a text is where the two read it differently.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { deflateSync } from 'fflate';
import { loadAtari } from '../page/atari.js';
import { toAtascii, toUnicode } from '../page/atari-text.js';
import { accessibilityFindings, colourScheme, download, drop, openPage } from './browsers.js';
import { eachBrowser } from './each-browser.js';
import { nativeConversion, output, page, readModule, sampleWriter } from './environment.js';

const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
const unicode = async (bytes) => Buffer.from(await toUnicode(atari, bytes));
mkdirSync(output, { recursive: true });
const samples = mkdtempSync(join(output, 'samples-'));
execFileSync(sampleWriter, [samples]);
const program = (name) => readFileSync(join(samples, 'programs', name));
// A real listing beside the source tree, whose licence keeps it out of the project.
const corpusListing = new URL('../../../shared/corpus/TEXTSCRL.LIS', import.meta.url);

// Lines as LIST writes them, with inverse video, graphics, control codes and a tab.
const listing = Uint8Array.from([
    ...Buffer.from('10 PRINT "'), 0xc8, 0xc9, 0x00, 0x11, 0x12, 0x05, ...Buffer.from('"'), 155,
    ...Buffer.from('20 ? "'), 27, 28, 27, 125, 253, 156, 127, ...Buffer.from('X"'), 155,
    ...Buffer.from('30 ? "'), 0x60, 0x7b, 0x14, 0xa0, 0xce, 0xcf, 0xa0, ...Buffer.from('"'), 155,
    // Plain lines, as most of a program is: with them the listing is text to the page.
    ...Array.from({ length: 3 }, (_, line) => [...Buffer.from(`${40 + 10 * line} REM ${'A PLAIN LINE OF TEXT. '.repeat(5)}`), 155]).flat(),
]);

const row = (name) => `li[data-name="${name}"]`;
const anchor = (name, file) => `${row(name)} > .actions a[download="${file}"]`;

// The clipboard as the test sees it: what the page wrote, and whether it was handed over inside
// the click, as Safari wants; or a refusal as a browser gives one.
function clipboard(refuse) {
    window.copied = [];
    const take = async (text, inClick) => {
        if (refuse) throw new DOMException('Write permission denied.', 'NotAllowedError');
        window.copied.push({ text: await text, inClick });
    };
    Object.defineProperty(Navigator.prototype, 'clipboard', {
        get: () => ({
            writeText: (text) => take(text, window.event?.type === 'click'),
            write: ([item]) => take(item.getType('text/plain').then((blob) => blob.text()), window.event?.type === 'click'),
        }),
    });
}

eachBrowser((browser, name) => {
    test('every text and listing downloads in the Unicode form, byte for byte the module\'s, and the plain one is unchanged', async () => {
        const { tab, requests, errors, downloads } = await openPage(browser, page);
        await drop(tab, [['LISTING.LST', listing], ['TURBO.BAS', program('TURBO.BAS')], ['listing.lst.UTF8', listing]]);
        await tab.waitForFunction(() => document.getElementById('status').textContent);
        const cases = [
            ['LISTING.LST', 'LISTING.LST.utf8.txt', listing, 'LISTING.LST.txt'],
            ['TURBO.BAS', 'TURBO.BAS.utf8.txt', program('TURBO.LST'), 'TURBO.BAS.txt'],
            // Its converted text would be named as the first file's Unicode form is, but for case.
            ['listing.lst.UTF8', 'listing.lst.UTF8.utf8.txt', listing, 'listing.lst.UTF8 (2).txt'],
        ];
        for (const [file, unicodeFile, atascii, plainFile] of cases) {
            const got = readFileSync(await download(downloads, () => tab.click(anchor(file, unicodeFile))));
            assert.ok(got.equals(await unicode(atascii)), file);
            const plain = readFileSync(await download(downloads, () => tab.click(anchor(file, plainFile))));
            assert.ok(plain.equals(nativeConversion(atascii)), file);
        }
        assert.equal(readFileSync(join(downloads, 'LISTING.LST.utf8.txt'), 'utf8').split('\n')[0], '{ATASCII}');

        // The Unicode form opened in a tab of its own reads as the Atari showed the listing. WebKit
        // reads a text file on the disk that has no byte-order mark as windows-1252, whatever the
        // type of the Blob it was downloaded from.
        if (name === 'webkit') return;
        const shown = await browser.browser.newPage();
        await shown.setViewport({ width: 640, height: 200 });
        await shown.goto(pathToFileURL(join(downloads, 'LISTING.LST.utf8.txt')).href);
        assert.equal(await shown.evaluate(() => document.body.innerText.trimEnd()),
            (await unicode(listing)).toString('utf8').trimEnd());
        await shown.screenshot({ path: join(output, `unicode-${name}.png`) });
        await shown.close();
        assert.deepEqual(errors, []);
        assert.deepEqual(requests, []);
    });

    test('a real listing downloads in the Unicode form byte for byte', async (t) => {
        if (!existsSync(corpusListing)) return t.skip(`no ${corpusListing.pathname} beside the source tree`);
        const real = readFileSync(corpusListing);
        const { tab, downloads } = await openPage(browser, page);
        await drop(tab, [['TEXTSCRL.LIS', real]]);
        await tab.waitForSelector(`${row('TEXTSCRL.LIS')}[data-state="converted"]`);
        const got = readFileSync(await download(downloads, () => tab.click(anchor('TEXTSCRL.LIS', 'TEXTSCRL.LIS.utf8.txt'))));
        assert.ok(got.equals(await unicode(real)));
    });

    test('Copy puts the previewed file\'s Unicode form on the clipboard, or selects it where the browser refuses', async () => {
        for (const refuse of [false, true]) {
            const { tab } = await openPage(browser, page, clipboard, refuse);
            await drop(tab, [['LISTING.LST', listing]]);
            await tab.waitForSelector('#preview-section:not([hidden])');
            await tab.click('#copy');
            await tab.waitForSelector('#copy-note:not([hidden])');
            const seen = await tab.evaluate(() => {
                const area = document.getElementById('copy-text');
                return {
                    note: document.getElementById('copy-note').textContent,
                    copied: window.copied,
                    selected: area.hidden ? '' : area.value.slice(area.selectionStart, area.selectionEnd),
                    focused: document.activeElement.id,
                };
            });
            const text = (await unicode(listing)).toString('utf8');
            assert.deepEqual(seen, refuse
                ? {
                    note: 'The browser did not let the page copy. Write permission denied. The text is selected below: press Ctrl+C, or ⌘C on a Mac, to copy it.',
                    copied: [],
                    selected: text,
                    focused: 'copy-text',
                }
                : { note: 'Copied LISTING.LST as Unicode text.', copied: [{ text, inClick: true }], selected: '', focused: 'copy' });
            await tab.close();
        }
    });

    test('To Atari on a long text reads it a piece at a time, the page answering, stops when asked, and gives the whole text\'s ATASCII', async () => {
        const { tab, downloads } = await openPage(browser, page);
        const lines = Array.from({ length: 160000 }, (_, at) => `${at} PRINT "HELLO ♥ WORLD"`);
        lines[1] = '1 REM é';
        lines[lines.length - 2] = `${lines.length - 2} REM é`;
        const long = Buffer.from(`${lines.join('\n')}\n`);
        const whole = await toAtascii(atari, long);
        assert.ok(long.length > 3 << 20 && whole.problems.length === 2, `${long.length} bytes, ${whole.problems.length} problems`);
        await drop(tab, [['LONG.TXT', long]]);
        await tab.waitForSelector(`${row('LONG.TXT')} button[aria-label="To Atari: LONG.TXT"]`);
        // Pressed, and Stop pressed as soon as it shows: it has the focus, and stops the reading.
        const pressed = (at, then) => tab.evaluate((where, what) => new Promise((done) => {
            const li = document.querySelector(where);
            const watch = new MutationObserver(() => {
                const stop = li.querySelector('button[aria-label^="Stop To Atari"]');
                if (!stop || what !== 'stop') return;
                watch.disconnect();
                done(document.activeElement === stop);
                stop.click();
            });
            watch.observe(li, { childList: true, subtree: true });
            // Or let run: a task of the page's that comes while it reads finds the bar part of the way.
            const look = () => {
                const bar = li.querySelector('progress');
                if (bar) return done([bar.value > 0 && bar.value < bar.max, bar.max]);
                return li.querySelector('a[data-atari]') ? done('done before it answered') : setTimeout(look);
            };
            if (what === 'run') setTimeout(look);
            li.querySelector('button[aria-label="To Atari: LONG.TXT"]').click();
        }), at, then);
        assert.equal(await pressed(row('LONG.TXT'), 'stop'), true, 'Stop has the focus');
        await tab.waitForFunction((at) => document.querySelector(at).textContent.includes('To Atari was stopped.'), {}, row('LONG.TXT'));
        assert.equal(await tab.$(anchor('LONG.TXT', 'LONG.LST')), null);
        assert.deepEqual(await pressed(row('LONG.TXT'), 'run'), [true, long.length]);
        await tab.waitForSelector(anchor('LONG.TXT', 'LONG.LST'));
        const got = readFileSync(await download(downloads, () => tab.click(anchor('LONG.TXT', 'LONG.LST'))));
        assert.ok(got.equals(Buffer.from(whole.atascii)), `${got.length} bytes, not ${whole.atascii.length}`);
        const said = await tab.$$eval(`${row('LONG.TXT')} .problems li`, (items) => items.map((li) => li.textContent));
        assert.deepEqual(said, whole.problems.map(({ line, column, text }) => `In line ${line}, column ${column}, ${text}.`));
    });

    test('To Atari gives back the ATASCII of the Unicode form and of plain text, asks where the forms differ, and names what it replaced', async () => {
        const { tab, requests, errors, downloads } = await openPage(browser, page);
        const made = await unicode(listing);
        const odd = Buffer.from(`10 REM é\r\n${'X'.repeat(121)}\r\n`);
        await drop(tab, [
            ['LISTING.LST.utf8.txt', made],
            ['README.TXT', Buffer.from('10 PRINT "HI"\r\n20 END\r\n')],
            ['readme.md', Buffer.from('1 REM\n')],
            ['ODD.TXT', odd],
            ['ASK.TXT', Buffer.from('A{UP}\n')],
            ['ASKED.TXT', Buffer.from('A{UP}\n')],
            ['QUESTION.TXT', Buffer.from('A{UP}\n')],
        ]);
        await tab.waitForFunction(() => document.getElementById('status').textContent);
        const back = async (file, lst, press = `${row(file)} button[aria-label="To Atari: ${file}"]`) => {
            await tab.click(press);
            await tab.waitForSelector(anchor(file, lst));
            // The focus goes to what it made, once made, as it is when made again.
            await tab.waitForFunction((made) => document.activeElement.download === made, {}, lst);
            return readFileSync(await download(downloads, () => tab.click(anchor(file, lst))));
        };
        // Each is text for a PC already, and says so first, in the library's words.
        const utf8Advice = 'Text for a PC already, in UTF-8, the way that PCs write the characters past ASCII: download it as it is. Converting it would break those characters, as byte 155, the Atari\'s end of line, is part of many of them.';
        const lfAdvice = 'Text for a PC already, with a PC\'s line ends: download it as it is. Converting it would change any byte 155 or 127 in it, which here are not the Atari\'s end of line and tab.';
        const said = (file) => tab.$eval(row(file), (li) => [...li.querySelectorAll(':scope > p, .problems li')].map((p) => p.textContent));

        assert.ok((await back('LISTING.LST.utf8.txt', 'LISTING.LST')).equals(Buffer.from(listing)));
        assert.deepEqual(await said('LISTING.LST.utf8.txt'), [utf8Advice, 'To Atari read it as the Unicode form, and every character has an ATASCII one.',
            'On the Atari, ENTER "D:LISTING.LST" reads it as a program typed in.']);
        assert.ok((await back('README.TXT', 'README.LST')).equals(Buffer.from('10 PRINT "HI"\x9b20 END\x9b', 'latin1')));
        // The same name but for case, numbered by the library's DOS names' rule.
        assert.ok((await back('readme.md', 'README1.LST')).equals(Buffer.from('1 REM\x9b', 'latin1')));
        assert.ok((await back('ODD.TXT', 'ODD.LST')).equals(Buffer.from(`10 REM ?\x9b${'X'.repeat(121)}\x9b`, 'latin1')));
        assert.deepEqual(await said('ODD.TXT'), [
            utf8Advice,
            'To Atari read it as plain PC text, with 2 problems:',
            'In line 1, column 8, "é" (U+00E9) has no ATASCII character: it became "?".',
            'In line 2, the line is 121 characters long: the Atari\'s editor takes 120, so ENTER would cut it.',
            'On the Atari, ENTER "D:ODD.LST" reads it as a program typed in.',
        ]);

        // No mark, and {UP} is the cursor going up in the Unicode form but four characters in plain text.
        await tab.click(`${row('ASK.TXT')} button[aria-label="To Atari: ASK.TXT"]`);
        await tab.waitForSelector(`${row('ASK.TXT')} button[aria-label="Plain PC text: ASK.TXT"]`);
        assert.deepEqual(await said('ASK.TXT'), [lfAdvice, 'Which form is this text? It does not start with the Unicode form\'s {ATASCII} line, and the two forms read it differently.']);
        assert.equal(await tab.evaluate(() => document.activeElement.getAttribute('aria-label')), 'The Unicode form: ASK.TXT');
        assert.ok((await back('ASK.TXT', 'ASK.LST', `${row('ASK.TXT')} button[aria-label="The Unicode form: ASK.TXT"]`))
            .equals(Buffer.from([65, 28, 155])));
        // Asked once: To Atari again takes the form that the person said.
        assert.ok((await back('ASK.TXT', 'ASK.LST')).equals(Buffer.from([65, 28, 155])));
        await tab.click(`${row('ASKED.TXT')} button[aria-label="To Atari: ASKED.TXT"]`);
        await tab.waitForSelector(`${row('ASKED.TXT')} button[aria-label="Plain PC text: ASKED.TXT"]`);
        assert.ok((await back('ASKED.TXT', 'ASKED.LST', `${row('ASKED.TXT')} button[aria-label="Plain PC text: ASKED.TXT"]`))
            .equals(Buffer.from('A{UP}\x9b', 'latin1')));
        await tab.setViewport({ width: 800, height: 900 });
        await tab.screenshot({ path: join(output, `to-atari-${name}.png`), fullPage: true });
        assert.deepEqual(errors, []);
        assert.deepEqual(requests, []);

        // What To Atari made and asked, at 320 px, light and dark, with no accessibility violation.
        await tab.click(`${row('QUESTION.TXT')} button[aria-label="To Atari: QUESTION.TXT"]`);
        await tab.waitForSelector(`${row('QUESTION.TXT')} button[aria-label="Plain PC text: QUESTION.TXT"]`);
        await tab.setViewport({ width: 320, height: 640 });
        assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'nothing wider than the screen');
        for (const scheme of ['light', 'dark']) {
            await colourScheme(tab, name, scheme);
            await tab.screenshot({ path: join(output, `to-atari-320-${scheme}-${name}.png`), fullPage: true });
            assert.deepEqual(await accessibilityFindings(tab), [], scheme);
        }
    });
});
