// The page in each browser, as a person uses it: files picked and dropped, downloaded and zipped as
// the native program converts, the flags, faults, the module without SIMD, and no network request.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { deflateSync, unzipSync } from 'fflate';
import { loadAtari } from '../page/atari.js';
import { toUnicode } from '../page/atari-text.js';
import { accessibilityFindings, colourScheme, convertAnyway, download, downloadZip, drop, openPage } from './browsers.js';
import { eachBrowser } from './each-browser.js';
import { allBytes, nativeConversion, output, page, randomBytes, readModule, sampleWriter } from './environment.js';

const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));

const hello = readFileSync(new URL('../../examples/HELLO.LST', import.meta.url));
mkdirSync(output, { recursive: true });
const programs = mkdtempSync(join(output, 'programs-'));
execFileSync(sampleWriter, [programs]);
const program = (name) => readFileSync(join(programs, 'programs', name));
const random = randomBytes(1 << 20, 12345);
random[0] = 0x41;
// A line as LIST writes it, with inverse video, graphics and control codes.
const listing = Uint8Array.from([
    ...Buffer.from('10 PRINT "'), 0xc8, 0xc9, 0x00, 0x11, 0x12, 0x05, ...Buffer.from('"'), 155,
    ...Buffer.from('20 ? "'), 27, 28, 27, 125, 253, 156, 127, ...Buffer.from('X"'), 155,
    // Plain lines, as most of a program is: with them the listing is text to the page.
    ...Array.from({ length: 3 }, (_, line) => [...Buffer.from(`${40 + 10 * line} REM ${'A PLAIN LINE OF TEXT. '.repeat(5)}`), 155]).flat(),
]);
const saved = Uint8Array.from([0, 0, 0x00, 0x01, 0x0e, 0x01, 155, 127]);
const binary = Uint8Array.from([255, 255, 0x00, 0x20, 0x01, 0x20, 155, 127]);
const samples = {
    'HELLO.LST': hello,
    'ALL.BIN': allBytes,
    'RANDOM.DAT': random,
    'SAVED.BAS': saved,
    'GAME.COM': binary,
};

function writeSamples(folder) {
    return Object.entries(samples).map(([name, bytes]) => {
        const path = join(folder, name);
        writeFileSync(path, bytes);
        return path;
    });
}

const row = (name) => `li[data-name="${name}"]`;

// Reading BROKEN.LST fails, as a file removed or changed since it was picked does.
function unreadable() {
    const failure = () => Promise.reject(new DOMException('The file could not be read.', 'NotReadableError'));
    const { slice, arrayBuffer } = Blob.prototype;
    Blob.prototype.slice = function (...range) {
        return this.name === 'BROKEN.LST' ? { arrayBuffer: failure } : slice.apply(this, range);
    };
    Blob.prototype.arrayBuffer = function () {
        return this.name === 'BROKEN.LST' ? failure() : arrayBuffer.apply(this);
    };
}

// Reading FIRST.LST waits until the test calls release(), so that a second drop comes meanwhile.
function slowReads() {
    const { arrayBuffer } = Blob.prototype;
    let release;
    const released = new Promise((resolve) => {
        release = resolve;
    });
    window.release = release;
    Blob.prototype.arrayBuffer = function () {
        if (this.name !== 'FIRST.LST') return arrayBuffer.apply(this);
        window.reading = true;
        return released.then(() => arrayBuffer.apply(this));
    };
}

// Faults where the page lists, draws a row and zips, each until the test turns it off; and each
// object URL that the page frees, recorded.
function faults() {
    window.faults = { listing: true, render: true, zip: false };
    const { decode } = TextDecoder.prototype;
    // The report of a loose SAVEd program, with its listing, and no other answer.
    TextDecoder.prototype.decode = function (...args) {
        const text = decode.apply(this, args);
        if (window.faults.listing && /^row\tfile\t[^\n]*\tsaved\t/.test(text)) throw new Error('injected listing fault');
        return text;
    };
    const { replaceChildren } = Element.prototype;
    Element.prototype.replaceChildren = function (...children) {
        if (window.faults.render && this.dataset?.name === 'RENDER.LST') {
            window.faults.render = false;
            throw new Error('injected render fault');
        }
        return replaceChildren.apply(this, children);
    };
    const { slice } = Blob.prototype;
    Blob.prototype.slice = function (...range) {
        if (window.faults.zip) throw new Error('injected zip fault');
        return slice.apply(this, range);
    };
    window.revoked = [];
    const { revokeObjectURL } = URL;
    URL.revokeObjectURL = (url) => {
        window.revoked.push(url);
        revokeObjectURL(url);
    };
}

// Reading the second megabyte of SLOW.LST, once it is being converted, waits until the test calls
// release(); each row drawn, each result of the module read, and each object URL made and freed,
// recorded.
function clearing() {
    const { arrayBuffer, slice } = Blob.prototype;
    const released = new Promise((resolve) => {
        window.release = resolve;
    });
    Blob.prototype.slice = function (...range) {
        const part = slice.apply(this, range);
        if (this.name === 'SLOW.LST') part.slow = range[0] > 0;
        return part;
    };
    Blob.prototype.arrayBuffer = function () {
        if (!this.slow) return arrayBuffer.apply(this);
        window.reading = true;
        return released.then(() => arrayBuffer.apply(this));
    };
    window.drawn = [];
    const { replaceChildren } = Element.prototype;
    Element.prototype.replaceChildren = function (...children) {
        if (this.dataset?.name) window.drawn.push(this.dataset.name);
        return replaceChildren.apply(this, children);
    };
    window.decoded = 0;
    const { decode } = TextDecoder.prototype;
    TextDecoder.prototype.decode = function (...args) {
        ++window.decoded;
        return decode.apply(this, args);
    };
    Object.assign(window, { made: [], freed: [] });
    const { createObjectURL, revokeObjectURL } = URL;
    URL.createObjectURL = (blob) => {
        const url = createObjectURL(blob);
        window.made.push(url);
        return url;
    };
    URL.revokeObjectURL = (url) => {
        window.freed.push(url);
        revokeObjectURL(url);
    };
}

// The browser no longer counts the click that asked for the zip.
function clickExpired() {
    Object.defineProperty(Navigator.prototype, 'userActivation', { get: () => ({ isActive: false, hasBeenActive: true }) });
}

const statusIs = (tab, start) => tab.waitForFunction((text) => document.getElementById('status').textContent.startsWith(text), {}, start);
const rowNames = (tab) => tab.$$eval('#files > li', (rows) => rows.map((li) => li.dataset.name));

function withoutSimd() {
    const validate = WebAssembly.validate;
    // The SIMD module is the first to be validated.
    let first = true;
    WebAssembly.validate = (bytes) => (first ? ((first = false), false) : validate(bytes));
}

eachBrowser((browser, name) => {
    test('picked files download converted, byte for byte, and the zip holds them all', async () => {
        const { tab, requests, errors, downloads } = await openPage(browser, page);
        assert.equal(await tab.evaluate(() => document.documentElement.dataset.module), 'simd128');
        const paths = writeSamples(mkdtempSync(join(output, 'samples-')));
        await (await tab.$('#pick')).uploadFile(...paths);
        await tab.waitForFunction(() => document.getElementById('status').textContent);
        assert.match(await tab.$eval('#status', (p) => p.textContent), /1 of 5 converted, 4 not text/);
        // All 256 bytes and random ones are data, not text: converted when asked.
        for (const file of ['ALL.BIN', 'RANDOM.DAT']) {
            assert.match(await tab.$eval(`${row(file)} > span`, (span) => span.textContent), /data, not text/);
            await convertAnyway(tab, row(file));
        }

        for (const file of ['HELLO.LST', 'ALL.BIN', 'RANDOM.DAT']) {
            const link = `${row(file)} a[download]`;
            assert.equal(await tab.$eval(link, (a) => a.download), `${file}.txt`);
            const path = await download(downloads, () => tab.click(link));
            assert.equal(path.split('/').pop(), `${file}.txt`);
            const bytes = readFileSync(path);
            assert.equal(bytes.length, samples[file].length);
            assert.ok(bytes.equals(nativeConversion(samples[file])), file);
        }
        assert.ok(readFileSync(join(downloads, 'HELLO.LST.txt')).equals(
            readFileSync(new URL('../../examples/HELLO.TXT', import.meta.url))));

        // Flagged, with what to do instead, and nothing converted to download until asked: the
        // stub of a SAVEd program has no program in it, and is data offered as it is.
        for (const [file, words, asItIs] of [['SAVED.BAS', /data, not text/, 'SAVED.BAS'], ['GAME.COM', /machine-language program/, null]]) {
            assert.match(await tab.$eval(row(file), (li) => li.textContent), words);
            assert.equal(await tab.$eval(row(file), (li) => li.querySelector('a[download]')?.download ?? null), asItIs);
        }
        await tab.screenshot({ path: join(output, `list-${name}.png`), fullPage: true });

        const zipped = unzipSync(readFileSync(await downloadZip(tab, downloads, '#zip')));
        // Each converted file, and beside a text its Unicode form.
        assert.deepEqual(Object.keys(zipped).sort(), ['ALL.BIN.txt', 'HELLO.LST.txt', 'HELLO.LST.utf8.txt', 'RANDOM.DAT.txt']);
        for (const [file, bytes] of Object.entries(zipped)) {
            const [, from, form] = /^(.*?)\.(txt|utf8\.txt)$/.exec(file);
            const expected = form === 'txt' ? nativeConversion(samples[from]) : await toUnicode(atari, samples[from]);
            assert.ok(Buffer.from(bytes).equals(Buffer.from(expected)), file);
        }

        await convertAnyway(tab, row('SAVED.BAS'));
        const anyway = readFileSync(await download(downloads, () => tab.click(`${row('SAVED.BAS')} a[download]`)));
        assert.ok(anyway.equals(nativeConversion(saved)));
        assert.deepEqual(errors, []);
        assert.deepEqual(requests, []);
    });

    test('a picked folder converts every file in it, and the zip keeps its folders', async (t) => {
        if (name !== 'chromium') return t.skip(`${name === 'firefox' ? 'Firefox\'s WebDriver BiDi' : 'WebDriver'} sets no folder on an input`);
        const folder = join(mkdtempSync(join(output, 'folder-')), 'DISK1');
        mkdirSync(join(folder, 'GAMES'), { recursive: true });
        writeFileSync(join(folder, 'HELLO.LST'), hello);
        writeFileSync(join(folder, 'GAMES', 'LISTING.LST'), listing);
        const { tab, requests, downloads } = await openPage(browser, page);
        await (await tab.$('#pick-folder')).uploadFile(folder);
        await tab.waitForSelector(`${row('DISK1/GAMES/LISTING.LST')}[data-state="converted"]`);
        assert.equal(await tab.$eval(`${row('DISK1/GAMES/LISTING.LST')} a[download]`, (a) => a.download), 'LISTING.LST.txt');
        const zipped = unzipSync(readFileSync(await downloadZip(tab, downloads, '#zip')));
        assert.deepEqual(Object.keys(zipped).sort(), ['DISK1/GAMES/LISTING.LST.txt', 'DISK1/GAMES/LISTING.LST.utf8.txt', 'DISK1/HELLO.LST.txt', 'DISK1/HELLO.LST.utf8.txt']);
        assert.ok(Buffer.from(zipped['DISK1/GAMES/LISTING.LST.txt']).equals(nativeConversion(listing)));
        assert.ok(Buffer.from(zipped['DISK1/HELLO.LST.txt']).equals(nativeConversion(hello)));
        assert.deepEqual(requests, []);
    });

    test('a dropped file that cannot be read is named, and the others still convert', async () => {
        const { tab, requests, downloads } = await openPage(browser, page, unreadable);
        await drop(tab, [['BROKEN.LST', hello], ['HELLO.LST', hello]]);
        await tab.waitForSelector(`${row('HELLO.LST')}[data-state="converted"]`);
        assert.match(await tab.$eval(row('BROKEN.LST'), (li) => li.textContent),
            /^BROKEN\.LST could not be read.*The file could not be read\. If it was moved or changed since it was chosen, choose it again\. The other files are not affected\.$/);
        assert.match(await tab.$eval('#status', (p) => p.textContent), /1 of 2 converted, 1 could not be read/);
        assert.equal(await tab.$eval(row('BROKEN.LST'), (li) => li.dataset.state), 'error');
        const path = await download(downloads, () => tab.click(`${row('HELLO.LST')} a[download]`));
        assert.ok(readFileSync(path).equals(nativeConversion(hello)));
        assert.deepEqual(requests, []);
    });

    test('the preview shows inverse video, graphics and control codes as the Atari did', async () => {
        const { tab, requests, downloads } = await openPage(browser, page);
        // ALL.BIN comes first, but is data, not text: the listing is previewed.
        await drop(tab, [['ALL.BIN', allBytes], ['LISTING.LST', listing]]);
        await tab.waitForSelector('#preview-section:not([hidden])');
        assert.equal(await tab.$eval('#preview-title', (h) => h.textContent), 'Preview of LISTING.LST');
        const shown = await tab.$eval('#preview', (pre) => ({
            text: pre.textContent,
            inverse: [...pre.querySelectorAll('.inverse')].map((span) => span.textContent),
            names: [...pre.querySelectorAll('[role="img"]')].map((glyph) => [glyph.getAttribute('aria-label'), glyph.title]),
        }));
        assert.deepEqual(shown.inverse, ['HI', '↰↑']);
        assert.deepEqual(shown.names, ['{ESC}', '{UP}', '{ESC}', '{CLEAR}', '{BELL}', '{DEL LINE}', '{TAB}'].map((name) => [name, name]));
        assert.equal(shown.text.split('\n')[0], '10 PRINT "HI♥┏━┓"');
        assert.equal(shown.text.split('\n')[1], '20 ? "␛↑␛↰↰↑▶X"');
        const path = await download(downloads, () => tab.click(`${row('LISTING.LST')} a[download]`));
        assert.ok(readFileSync(path).equals(nativeConversion(listing)), 'the download is the bytes, not the view');
        await tab.setViewport({ width: 800, height: 700 });
        await tab.screenshot({ path: join(output, `page-${name}.png`) });
        assert.deepEqual(requests, []);
    });

    test('from the keyboard alone, at 320 px, light and dark, with no accessibility violation', async () => {
        const { tab, requests, downloads } = await openPage(browser, page);
        await tab.setViewport({ width: 320, height: 640 });
        await drop(tab, [['LISTING.LST', listing], ['SAVED.BAS', saved]]);
        await tab.waitForSelector('#preview-section:not([hidden])');
        assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'nothing wider than the screen');

        // Tab reaches the pickers, the status's counts, the search, the filter, Clear and Make a disk,
        // then the list, once, on its first row, then the preview opened in that row; the row's
        // download, which Enter starts.
        const focused = [];
        for (let presses = 0; presses < 10; ++presses) {
            await tab.keyboard.press('Tab');
            focused.push(await tab.evaluate(() => {
                const at = document.activeElement;
                return at.id || (at.tagName === 'LI' ? at.getAttribute('aria-label') : at.textContent);
            }));
        }
        assert.deepEqual(focused, ['pick', 'pick-folder', '1 of 2 converted', '1 not text', 'search', 'readable-only', 'clear', 'make-disk',
            'LISTING.LST, Atari text, converted', 'preview-close']);
        await tab.evaluate(() => document.querySelector('li a[download]').focus());
        const path = await download(downloads, () => tab.keyboard.press('Enter'));
        assert.ok(readFileSync(path).equals(nativeConversion(listing)));
        assert.deepEqual(requests, []);

        // The preview draws only the lines once in sight, and a picture of the whole page
        // shows no more than has been drawn.
        await tab.$eval('#preview', (pre) => pre.scrollIntoView());
        await tab.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
        for (const scheme of ['light', 'dark']) {
            await colourScheme(tab, name, scheme);
            await tab.screenshot({ path: join(output, `page-320-${scheme}-${name}.png`), fullPage: true });
            assert.deepEqual(await accessibilityFindings(tab), [], scheme);
        }
    });

    test('a new drop supersedes the one still read: the old one stops, and the bar is the new one\'s', async () => {
        const { tab, errors } = await openPage(browser, page, slowReads);
        await drop(tab, [['FIRST.LST', hello], ['LATER.LST', hello]]);
        await tab.waitForFunction(() => window.reading);
        await drop(tab, [['NEW.LST', listing]]);
        await statusIs(tab, '1 of 1');
        const said = '1 of 1 converted. Download each file from its row. A newer pick or drop came before 2 files of the one before it were read: choose them again to add them.';
        const seen = () => tab.evaluate(() => {
            const bar = document.getElementById('progress');
            return [document.getElementById('status').textContent, bar.hidden, bar.max];
        });
        assert.deepEqual(await seen(), [said, true, listing.length]);
        // The old drop, let go on, changes nothing.
        await tab.evaluate(() => window.release());
        await new Promise((resolve) => setTimeout(resolve, 500));
        assert.deepEqual(await seen(), [said, true, listing.length]);
        assert.deepEqual(await rowNames(tab), ['NEW.LST']);
        assert.deepEqual(errors, []);
    });

    test('an error in listing, drawing or zipping is said on the page and in the status, and the other files work', async () => {
        const { tab, downloads } = await openPage(browser, page, faults);
        await drop(tab, [['HELLO.LST', hello], ['LISTING.LST', listing], ['RENDER.LST', hello], ['SAVED.BAS', program('HELLO.BAS')]]);
        await statusIs(tab, '2 of 4');
        assert.equal(await tab.$eval('#status', (p) => p.textContent), '2 of 4 converted, 2 could not be read. Download each file from its row, or them all in one zip.');
        const told = (name) => tab.$eval(row(name), (li) => [li.dataset.state, li.querySelector('p').textContent]);
        assert.deepEqual(await told('SAVED.BAS'), ['error', 'Injected listing fault. If it was moved or changed since it was chosen, choose it again. The other files are not affected.']);
        assert.deepEqual(await told('RENDER.LST'), ['error', 'The page could not show it. Injected render fault. If it was moved or changed since it was chosen, choose it again. The other files are not affected.']);
        const path = await download(downloads, () => tab.click(`${row('HELLO.LST')} a[download]`));
        assert.ok(readFileSync(path).equals(nativeConversion(hello)));

        await tab.evaluate(() => {
            window.faults.zip = true;
        });
        await tab.click('#zip button');
        await tab.waitForSelector('#zip p');
        assert.equal(await tab.$eval('#zip p', (p) => p.textContent), 'The zip could not be made. Injected zip fault. Press the button to try again; each file still downloads from its row.');
        // The zip's message goes beside the summary, which stays.
        assert.equal(await tab.$eval('#status', (p) => p.textContent), '2 of 4 converted, 2 could not be read. Download each file from its row, or them all in one zip. harlune.zip could not be made. Injected zip fault.');
        await tab.screenshot({ path: join(output, `errors-${name}.png`), fullPage: true });
        await tab.evaluate(() => {
            window.faults.zip = false;
        });
        const zipped = unzipSync(readFileSync(await downloadZip(tab, downloads, '#zip')));
        assert.deepEqual(Object.keys(zipped), ['HELLO.LST.txt', 'HELLO.LST.utf8.txt', 'LISTING.LST.txt', 'LISTING.LST.utf8.txt']);

        // A promise that no one waits for, rejected, is reported too. Chromium tells the page of
        // no rejection in the test's own scripts, so the event is sent as the browser sends it.
        await tab.evaluate(() => {
            const promise = Promise.reject(new Error('stray fault'));
            promise.catch(() => {});
            window.dispatchEvent(new PromiseRejectionEvent('unhandledrejection', { promise, reason: new Error('stray fault') }));
        });
        await tab.waitForSelector('#alert:not([hidden])');
        const alert = 'Something went wrong. Stray fault. The files listed still work; reload the page if more goes wrong.';
        assert.equal(await tab.$eval('#alert', (p) => p.textContent), alert);
        assert.equal(await tab.$eval('#status', (p) => p.textContent), `2 of 4 converted, 2 could not be read. Download each file from its row, or them all in one zip. ${alert}`);
    });

    test('drops add to the list; Clear empties it and frees every link', async () => {
        const { tab } = await openPage(browser, page, faults);
        await tab.evaluate(() => {
            window.faults.listing = false;
        });
        await drop(tab, [['HELLO.LST', hello]]);
        await statusIs(tab, '1 of 1');
        await drop(tab, [['LISTING.LST', listing], ['ALL.BIN', allBytes]]);
        // ALL.BIN is data, offered as it is.
        await statusIs(tab, '2 of 3');
        assert.deepEqual(await rowNames(tab), ['HELLO.LST', 'ALL.BIN', 'LISTING.LST']);
        // A link's URL is made when it is first used.
        await tab.focus(`${row('HELLO.LST')} a[download]`);
        await tab.hover(`${row('ALL.BIN')} a[download]`);
        const made = await tab.$$eval('a[download]', (links) => links.map((a) => a.href).filter((href) => href.startsWith('blob:')));
        assert.equal(made.length, 2);
        await tab.click('#clear');
        assert.deepEqual(await rowNames(tab), []);
        const after = await tab.evaluate(() => ({
            status: document.getElementById('status').textContent,
            tools: document.getElementById('list-tools').hidden,
            preview: document.getElementById('preview-section').hidden,
            focused: document.activeElement.id,
            revoked: window.revoked,
        }));
        assert.deepEqual(after, { status: 'The list is empty.', tools: true, preview: true, focused: 'pick', revoked: made });
    });

    test('Clear during a batch: nothing of it is added after, and a link pointed at makes no URL once all are freed', async () => {
        const { tab, errors } = await openPage(browser, page, clearing);
        await drop(tab, [['LISTING.LST', listing]]);
        await statusIs(tab, '1 of 1');
        // A drop still being read, and a Unicode form asked for by pointing at its link, when the
        // list is cleared; then the drop let go on.
        const slow = Uint8Array.from({ length: (1 << 20) + 100 }, (_, at) => (at % 40 === 39 ? 155 : 65));
        await drop(tab, [['SLOW.LST', slow], ['LATER.LST', hello]]);
        await tab.waitForFunction(() => window.reading);
        const decoded = await tab.evaluate(() => window.decoded);
        await tab.evaluate(() => {
            document.querySelector('a[download$=".utf8.txt"]').focus();
            document.getElementById('clear').click();
        });
        await tab.waitForFunction((before) => window.decoded > before, {}, decoded);
        await tab.evaluate(() => window.release());
        await tab.waitForFunction(() => window.drawn.includes('SLOW.LST'));
        assert.deepEqual(await tab.evaluate(() => ({
            rows: [...document.querySelectorAll('#list li')].map((li) => li.dataset.name),
            status: document.getElementById('status').textContent,
            kept: window.made.filter((url) => !window.freed.includes(url)),
        })), { rows: [], status: 'The list is empty.', kept: [] });
        assert.deepEqual(errors, []);
    });

    test('Preview and Convert anyway name their file, and move the focus to what they made', async () => {
        const { tab } = await openPage(browser, page);
        await drop(tab, [['GAME.COM', binary], ['LISTING.LST', listing]]);
        await statusIs(tab, '1 of 2');
        const label = (name) => tab.$eval(`${row(name)} button`, (b) => [b.textContent, b.getAttribute('aria-label')]);
        assert.deepEqual(await label('LISTING.LST'), ['Preview', 'Preview LISTING.LST']);
        assert.deepEqual(await label('GAME.COM'), ['Convert anyway', 'Convert anyway: GAME.COM']);

        await tab.setViewport({ width: 320, height: 480 });
        await tab.focus(`${row('LISTING.LST')} button`);
        await tab.keyboard.press('Enter');
        await tab.waitForFunction(() => document.activeElement.id === 'preview-title');
        assert.ok(await tab.$eval('#preview-title', (h) => {
            // Scrolled to the top of the view, but for a fraction of a pixel.
            const { top } = h.getBoundingClientRect();
            return top > -1 && top < window.innerHeight / 2;
        }), 'the heading is in view');
        await tab.screenshot({ path: join(output, `preview-focus-${name}.png`) });

        await tab.focus(`${row('GAME.COM')} button`);
        await tab.keyboard.press('Enter');
        await tab.waitForSelector(`${row('GAME.COM')}[data-state="converted"]`);
        assert.equal(await tab.evaluate(() => document.activeElement.download), 'GAME.COM.txt');
    });

    test('the filter shows text and BASIC only, and the zip follows it; a zip held back asks for one more click', async () => {
        const { tab, downloads } = await openPage(browser, page, clickExpired);
        await drop(tab, [['GAME.COM', binary], ['HELLO.LST', hello], ['LISTING.LST', listing], ['SAVED.BAS', saved]]);
        await statusIs(tab, '2 of 4');
        await tab.click(`${row('GAME.COM')} button`);
        await tab.waitForSelector(`${row('GAME.COM')}[data-state="converted"]`);
        assert.equal(await tab.$eval('#zip button', (b) => b.textContent), 'Zip all 3 converted files as harlune.zip');

        await tab.click('#readable-only');
        const shown = await tab.$$eval('#files > li', (rows) => rows.filter((li) => li.checkVisibility()).map((li) => li.dataset.name));
        // The stub of a SAVEd program is data, not BASIC.
        assert.deepEqual(shown, ['HELLO.LST', 'LISTING.LST']);
        assert.equal(await tab.$eval('#shown', (span) => span.textContent), 'Showing 2 of 4 files.');
        assert.equal(await tab.$eval('#zip button', (b) => b.textContent), 'Zip all 2 text files as harlune.zip');

        // The click no longer counts by the time the zip is made: the link says so, with the focus.
        await tab.click('#zip button');
        await tab.waitForSelector('#zip a[download]');
        assert.deepEqual(await tab.evaluate(() => [document.activeElement.download,
            document.getElementById(document.activeElement.getAttribute('aria-describedby')).textContent]),
        ['harlune.zip', 'The zip is ready: press this link to download it. Making it took a moment, and the browser starts a download only right after a click.']);
        await tab.screenshot({ path: join(output, `filter-${name}.png`), fullPage: true });
        assert.equal(await tab.$eval('#status', (p) => p.textContent),
            '3 of 4 converted, 1 not text. Download each file from its row, or them all in one zip. Zipped 2 files into harlune.zip: press its link to download it.');
        const zipped = unzipSync(readFileSync(await download(downloads, () => tab.keyboard.press('Enter'))));
        assert.deepEqual(Object.keys(zipped), ['HELLO.LST.txt', 'HELLO.LST.utf8.txt', 'LISTING.LST.txt', 'LISTING.LST.utf8.txt']);
    });

    test('100 MiB convert a chunk at a time: the page answers, the bar moves, memory stays small', async (t) => {
        if (name !== 'chromium') return t.skip('the script heap is measured in Chromium');
        // Random lines of letters, digits and punctuation: text, as the page tells it.
        const big = randomBytes(100 << 20, 777).map((byte, at) => (at % 40 === 39 ? 155 : 32 + (byte % 93)));
        const path = join(mkdtempSync(join(output, 'big-')), 'BIG.DAT');
        writeFileSync(path, big);
        const { tab, downloads } = await openPage(browser, page);
        await (await tab.$('#pick')).uploadFile(path);
        const progress = new Set();
        let heap = 0;
        // Each look is the page answering while it converts.
        while (!(await tab.$eval('#status', (p) => p.textContent))) {
            progress.add(await tab.$eval('#progress', (bar) => bar.value));
            heap = Math.max(heap, (await tab.metrics()).JSHeapUsedSize);
        }
        assert.ok(progress.size > 2, `the bar showed ${[...progress]}`);
        assert.ok(heap < 32 << 20, `script heap ${heap} bytes`);
        const converted = readFileSync(await download(downloads, () => tab.click('li a[download]')));
        assert.equal(converted.length, big.length);
        assert.ok(converted.equals(nativeConversion(big)));
    });

    test('without JavaScript or WebAssembly the page says so in one line', async (t) => {
        if (name === 'webkit') return t.skip('WebDriver runs no script before the page\'s own, which taking WebAssembly away needs');
        const cases = [['WebAssembly', () => delete globalThis.WebAssembly]];
        if (name === 'chromium') cases.push(['JavaScript', null]);
        for (const [missing, remove] of cases) {
            const tab = await browser.browser.newPage();
            if (remove) await tab.evaluateOnNewDocument(remove);
            else await tab.setJavaScriptEnabled(false);
            await tab.goto(pathToFileURL(page).href);
            const shown = await tab.evaluate(() => [...document.querySelectorAll('main > p, #app')]
                .filter((element) => element.checkVisibility()).map((element) => element.id || 'intro'));
            assert.deepEqual(shown, ['intro', 'needs'], missing);
            assert.match(await tab.$eval('#needs', (p) => p.textContent), /needs JavaScript and WebAssembly/);
            await tab.close();
        }
    });

    test('a browser without SIMD gets the other module, byte for byte', async (t) => {
        if (name === 'webkit') return t.skip('WebDriver runs no script before the page\'s own, which hiding SIMD needs');
        const { tab, requests, downloads } = await openPage(browser, page, withoutSimd);
        assert.equal(await tab.evaluate(() => document.documentElement.dataset.module), 'swar');
        await drop(tab, [['RANDOM.DAT', random]]);
        await convertAnyway(tab, row('RANDOM.DAT'));
        const path = await download(downloads, () => tab.click(`${row('RANDOM.DAT')} a[download]`));
        assert.ok(readFileSync(path).equals(nativeConversion(random)));
        assert.deepEqual(requests, []);
    });
});
