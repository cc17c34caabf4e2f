// Atari disks made in the page, in each browser: a disk of dropped files read back file by file,
// files added to a sample disk whose other sectors stay as they were, and the refusals in words.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { accessibilityFindings, colourScheme, download, drop, openPage } from './browsers.js';
import { eachBrowser } from './each-browser.js';
import { markPaths, rowAt } from './paths.js';
import { output, page, randomBytes, sampleWriter } from './environment.js';

mkdirSync(output, { recursive: true });
const samples = mkdtempSync(join(output, 'samples-'));
execFileSync(sampleWriter, [samples]);
const disk = (name) => readFileSync(join(samples, 'disks', name));

const hello = readFileSync(new URL('../../examples/HELLO.LST', import.meta.url));
const binary = Uint8Array.from([255, 255, 0x00, 0x20, 0x01, 0x20, 155, 127]);
const text = (lines) => Buffer.from(lines.map((line) => `${line}\n`).join(''));
// PC text, plain ASCII with tabs; the names as a PC names files, two of which DOS names alike.
const readMe = text(['Hello, Atari!', '\tIndented by a tab', 'Last line']);
const notes = text(['Notes, kept as they are']);
const lower = text(['notes in lower case', 'x'.repeat(300)]);

const row = (name) => `li[data-name="${name}"]`;
const panelRow = (name) => `#disk ${row(name)}`;
// A file's download, on a disk found by its path (markPaths).
const anchor = (path, file) => `${rowAt(path)} > .actions a[download="${file}"]`;
const statusSays = (tab, words) => tab.waitForFunction((said) => document.getElementById('status').textContent.match(new RegExp(said)), {}, words.source);
const clear = (tab) => tab.evaluate(() => document.getElementById('clear').click());
const addButton = (file) => `${row(file)} button[aria-label="Add files to this disk: ${file}"]`;
const fitIs = (tab, words) => tab.waitForFunction((said) => document.querySelector('#disk .fit')?.textContent.match(new RegExp(said)), {}, words.source);
// The image's download: the link that the button left, if the browser held the download back.
const downloadImage = (tab, downloads) => download(downloads, async () => {
    const link = await tab.$('#disk .actions a[download]');
    if (link) await link.click();
    else await tab.click('#disk > button');
});

// What the panel shows of each file: its DOS name, and whether it goes on converted.
const panelFiles = (tab) => tab.$$eval('#disk .disk-files > li', (rows) => rows.map((li) => [li.dataset.name,
    li.querySelector('.dos-name').textContent, li.querySelectorAll('input')[1]?.checked ?? null]));

// A single-density ATR's sectors, 128 bytes each, sector 1 first.
const sectorsOf = (image) => Array.from({ length: (image.length - 16) / 128 }, (_, i) => image.subarray(16 + i * 128, 16 + (i + 1) * 128));

// The directory's entries in use (sectors 361–368, eight of 16 bytes each), with the sectors of
// each file's chain as DOS 2 links them: the next sector in bytes 125–126, low 10 bits.
function directory(sectors) {
    const entries = [];
    for (let index = 0; index < 64; ++index) {
        const entry = sectors[360 + (index >> 3)].subarray((index & 7) * 16, (index & 7) * 16 + 16);
        if (!(entry[0] & 0x40) || entry[0] & 0x80) continue;
        const chain = [];
        for (let at = entry[3] | (entry[4] << 8); at && chain.length < 720; at = ((sectors[at - 1][125] & 3) << 8) | sectors[at - 1][126]) {
            chain.push(at);
        }
        const name = Buffer.from(entry.subarray(5, 13)).toString('latin1').trim();
        const extension = Buffer.from(entry.subarray(13, 16)).toString('latin1').trim();
        entries.push({ index, name: extension ? `${name}.${extension}` : name, chain });
    }
    return entries;
}

// dos20s.atr, changed: its VTOC's free count one more than its map; or every free sector marked
// used, and none counted free; or all but sector 719, empty, and one counted free.
function vtocChanged(change) {
    const image = Uint8Array.from(disk('dos20s.atr'));
    const vtoc = image.subarray(16 + 359 * 128, 16 + 360 * 128);
    change(vtoc);
    return image;
}
const disagreeing = vtocChanged((vtoc) => {
    vtoc[3] += 1;
});
const full = vtocChanged((vtoc) => {
    vtoc.fill(0, 10, 100);
    vtoc[3] = 0;
    vtoc[4] = 0;
});
// dos20s.atr with its directory emptied: a disk of no file, whose sectors that the VTOC marks free
// hold a program's bytes, as a boot game's own loader reads them.
const bootGame = Uint8Array.from(disk('dos20s.atr'));
bootGame.fill(0, 16 + 360 * 128, 16 + 368 * 128);
bootGame.fill(0xa9, 16 + 699 * 128, 16 + 700 * 128);
const nearlyFull = vtocChanged((vtoc) => {
    vtoc.fill(0, 10, 100);
    vtoc[99] = 0x01;
    vtoc[3] = 1;
    vtoc[4] = 0;
});

// Making a Blob fails while window.blobFault is set, as it does when the browser has no memory left.
function blobFault() {
    const Made = Blob;
    window.Blob = function Blob(...args) {
        if (window.blobFault) throw new Error('injected Blob fault');
        return new Made(...args);
    };
}

// The disks made of the same files in the first test: format, container, the name it downloads
// under, its size, and what the page says of it, dropped back.
const madeDisks = [
    ['dos2', 'atr', 'harlune.atr', 16 + 720 * 128, 'DOS 2-compatible disk, single density, 5 files'],
    ['dos2', 'xfd', 'harlune.xfd', 720 * 128, 'DOS 2-compatible disk, single density, 5 files'],
    ['dos25', 'atr', 'harlune (2).atr', 16 + 1040 * 128, 'Atari DOS 2.5 disk, enhanced density, 5 files'],
    ['mydos', 'xfd', 'harlune (2).xfd', 720 * 256, 'DOS 2-compatible disk, double density, 5 files'],
];

eachBrowser((browser, name) => {
    test('dropped files make a disk whose files, dropped back, are the files and texts they came from', async () => {
        const { tab, requests, errors, downloads } = await openPage(browser, page);
        await drop(tab, [['read me.txt', readMe], ['NOTES.TXT', notes], ['notes.txt', lower], ['HELLO.LST', hello], ['GAME.COM', binary]]);
        await statusSays(tab, /of 5 converted/);
        await tab.click('#make-disk');
        await fitIs(tab, /fit/);
        // Each DOS name is shown, every renaming said; a PC's text is ticked to convert; ATASCII and a
        // program are not offered it.
        assert.deepEqual(await panelFiles(tab), [
            ['GAME.COM', 'as GAME.COM', null],
            ['HELLO.LST', 'as HELLO.LST', null],
            ['NOTES.TXT', 'as NOTES.TXT', true],
            ['notes.txt', 'as NOTES1.TXT, renamed', true],
            ['read me.txt', 'as README.TXT, renamed', true],
        ]);
        assert.equal(await tab.$eval('#disk input[value="dos2"]', (input) => input.checked), true);
        const size = [readMe, notes, lower, hello, binary].reduce((sum, bytes) => sum + bytes.length, 0);
        assert.equal(await tab.$eval('#disk .fit', (p) => p.textContent), `5 files of ${size} bytes before conversion: they fit.`);
        assert.deepEqual(await tab.$$eval('#disk .problems li', (items) => items.map((li) => li.textContent)),
            ['NOTES1.TXT, line 2: the line is 300 characters long: the Atari\'s editor takes 120, so ENTER would cut it']);
        // NOTES.TXT goes on as it is.
        await tab.click(`${panelRow('NOTES.TXT')} label:nth-of-type(2) input`);
        const made = [];
        for (const [format, container, file, size] of madeDisks) {
            await tab.click(`#disk input[value="${format}"]`);
            await tab.click(`#disk input[value="${container}"]`);
            await tab.waitForFunction(() => !document.querySelector('#disk > button').disabled);
            const image = readFileSync(await downloadImage(tab, downloads));
            // Each under a name of its own.
            assert.equal(await tab.$eval('#disk .actions a[download]', (a) => a.download), file);
            assert.equal(image.length, size, file);
            made.push(image);
        }
        // The same files as XFD: the same sectors, with no header.
        assert.ok(made[1].equals(made[0].subarray(16)));

        // Dropped back: each file as it went on; each text, converted as the program converts, the text it came from.
        for (const [i, [, , file, , about]] of madeDisks.entries()) {
            const back = await openPage(browser, page);
            await drop(back.tab, [[file, made[i]]]);
            await statusSays(back.tab, /of 5 converted/);
            await markPaths(back.tab);
            assert.equal(await back.tab.$eval(`${row(file)} > span`, (span) => span.textContent), about);
            const cases = [['README.TXT.txt', readMe], ['NOTES1.TXT.txt', lower], ['NOTES.TXT', notes], ['HELLO.LST', hello], ['GAME.COM', binary]];
            for (const [name, expected] of cases) {
                const at = `${file}/${name.replace(/\.txt$/, '')}`;
                const got = readFileSync(await download(back.downloads, () => back.tab.click(anchor(at, name))));
                assert.ok(got.equals(Buffer.from(expected)), `${file}: ${name}`);
            }
            await back.tab.close();
        }
        assert.deepEqual(errors, []);
        assert.deepEqual(requests, []);
    });

    test('the disk is chosen by size, and what fits on none is said before anything is made', async () => {
        const { tab } = await openPage(browser, page);
        const files = (count, size) => Array.from({ length: count }, (_, i) => [`FILE${i}.DAT`, randomBytes(size, i + 1)]);
        const cases = [
            [files(3, 40000), 'dos25', /^3 files of 120,000 bytes before conversion: they fit\.$/, ['(too small for these files)', '(they fit)', '(they fit)']],
            [files(3, 50000), 'mydos', /^3 files of 150,000 bytes/, ['(too small for these files)', '(too small for these files)', '(they fit)']],
            [files(4, 50000), 'mydos', /^The files take \d+ sectors, and .* has \d+ free: put some files on a second disk\.$/, ['(too small for these files)', '(too small for these files)', '(too small for these files)']],
            [files(65, 10), 'mydos', /^65 files are more than the 64 that a DOS directory holds: put the others on a second disk\.$/, ['(too small for these files)', '(too small for these files)', '(too small for these files)']],
        ];
        for (const [dropped, chosen, said, notes] of cases) {
            await clear(tab);
            await drop(tab, dropped);
            await statusSays(tab, new RegExp(`of ${dropped.length} converted`));
            await tab.click('#make-disk');
            await fitIs(tab, said);
            assert.equal(await tab.$eval('#disk input[name="disk-format"]:checked', (input) => input.value), chosen);
            assert.deepEqual(await tab.$$eval('#disk input[name="disk-format"] ~ .note', (spans) => spans.map((span) => span.textContent)), notes);
            assert.equal(await tab.$eval('#disk > button', (b) => b.disabled), !notes[2].includes('fit)'), String(said));
        }
        // Chosen by hand, the small disk says why not, and what to do.
        await clear(tab);
        await drop(tab, files(3, 40000));
        await statusSays(tab, /of 3 converted/);
        await tab.click('#make-disk');
        await fitIs(tab, /fit/);
        await tab.click('#disk input[value="dos2"]');
        await fitIs(tab, /^The files take 960 sectors, and .* has 707 free: make a DOS 2\.5 or MyDOS disk, which hold more, or put some files on a second disk\.$/);
        assert.equal(await tab.$eval('#disk > button', (b) => b.disabled), true);
        // Leaving one off, they fit.
        await tab.click(`${panelRow('FILE0.DAT')} input`);
        await fitIs(tab, /^2 files of 80,000 bytes before conversion: they fit\.$/);
        assert.equal(await tab.$eval(`${panelRow('FILE0.DAT')} .dos-name`, (span) => span.textContent), '');
    });

    test('files added to a sample disk change only their sectors, their entries and the VTOC', async () => {
        const { tab, requests, errors, downloads } = await openPage(browser, page);
        const original = disk('dos20s.atr');
        await drop(tab, [['dos20s.atr', original]]);
        await statusSays(tab, /of 5 converted/);
        await tab.click(addButton('dos20s.atr'));
        const data = randomBytes(1000, 99);
        const folder = mkdtempSync(join(output, 'added-'));
        writeFileSync(join(folder, 'new notes.txt'), readMe);
        writeFileSync(join(folder, 'ONE.LST'), data);
        await (await tab.waitForSelector('#disk-pick')).uploadFile(join(folder, 'new notes.txt'), join(folder, 'ONE.LST'));
        await fitIs(tab, /fit/);
        // ONE.LST is on the disk already: the new one is renamed.
        assert.deepEqual(await panelFiles(tab), [['new notes.txt', 'as NEWNOTES.TXT, renamed', true], ['ONE.LST', 'as ONE1.LST, renamed', null]]);
        const added = readFileSync(await downloadImage(tab, downloads));
        assert.equal(await tab.$eval('#disk .actions a[download]', (a) => a.download), 'dos20s-added.atr');

        assert.equal(added.length, original.length);
        assert.ok(added.subarray(0, 16).equals(original.subarray(0, 16)), 'the ATR header');
        const [before, after] = [sectorsOf(original), sectorsOf(added)];
        const oldEntries = directory(before);
        const newEntries = directory(after).filter((entry) => !oldEntries.some((old) => old.index === entry.index));
        assert.deepEqual(newEntries.map((entry) => entry.name), ['NEWNOTES.TXT', 'ONE1.LST']);
        const expected = new Set([360, ...newEntries.map((entry) => 361 + (entry.index >> 3)), ...newEntries.flatMap((entry) => entry.chain)]);
        const changed = new Set(before.flatMap((sector, i) => (Buffer.from(sector).equals(after[i]) ? [] : [i + 1])));
        assert.deepEqual([...changed].sort((a, b) => a - b), [...expected].sort((a, b) => a - b));
        assert.equal(newEntries[1].chain.length, 8, '1000 bytes in sectors of 125');

        // Dropped back, the disk holds its old files and the new ones.
        await drop(tab, [['dos20s-added.atr', added]]);
        await statusSays(tab, /of 12 converted/);
        await markPaths(tab);
        assert.equal(await tab.$eval(`${row('dos20s-added.atr')} > span`, (span) => span.textContent), 'Atari DOS 2 (2.0S or 2.5) disk, single density, 7 files');
        const text = readFileSync(await download(downloads, () => tab.click(anchor('dos20s-added.atr/NEWNOTES.TXT', 'NEWNOTES.TXT.txt'))));
        assert.ok(text.equals(readMe));
        const bytes = readFileSync(await download(downloads, () => tab.click(anchor('dos20s-added.atr/ONE1.LST', 'ONE1.LST'))));
        assert.ok(bytes.equals(Buffer.from(data)));
        assert.deepEqual(errors, []);
        assert.deepEqual(requests, []);
    });

    test('a disk that cannot take more files says why, in the writer\'s words; a disk not made says why', async () => {
        const { tab, downloads } = await openPage(browser, page, blobFault);
        const cases = [
            ['spartados.atr', disk('spartados.atr'), /^This is a SpartaDOS .* disk: files can be added only to a disk of Atari DOS 2\.0S, DOS 2\.5 or MyDOS; make a new disk instead\.$/],
            ['damaged.atr', disk('damaged.atr'), /^A file on this disk is damaged \(.+\), so no files can be added to it: make a new disk from its files instead\.$/],
            ['disagreeing.atr', disagreeing, /^This disk's VTOC disagrees with its files \(it counts \d+ free sectors, yet its map marks \d+\), so no files can be added to it: make a new disk from its files instead\.$/],
            ['full.atr', full, /^This disk has no empty sector left, so no files can be added to it: put them on a new disk\.$/],
        ];
        // Such a disk offers no button, and its row says why in one sentence.
        for (const [file, bytes, said] of cases) {
            await drop(tab, [[file, bytes]]);
            await tab.waitForSelector(`${row(file)} > p.cannot-add`);
            assert.match(await tab.$eval(`${row(file)} > p.cannot-add`, (p) => p.textContent), said);
            assert.equal(await tab.$(addButton(file)), null);
        }
        // A boot game's disk, whose free sectors hold its data, is named for what it is, and offers no adding.
        await drop(tab, [['boot-game.atr', bootGame]]);
        await tab.waitForSelector(`${row('boot-game.atr')}[data-state="error"]`);
        assert.match(await tab.$eval(`${row('boot-game.atr')} > p`, (p) => p.textContent), /boot disk.*1 sector that the directory does not list/);
        assert.equal(await tab.$(addButton('boot-game.atr')), null);
        // A disk with too little room says so once the files are picked, and nothing is made.
        await drop(tab, [['nearly-full.atr', nearlyFull]]);
        await tab.waitForSelector(addButton('nearly-full.atr'));
        await tab.click(addButton('nearly-full.atr'));
        const folder = mkdtempSync(join(output, 'full-'));
        writeFileSync(join(folder, 'MORE.TXT'), Buffer.alloc(200, 'A'));
        await (await tab.waitForSelector('#disk-pick')).uploadFile(join(folder, 'MORE.TXT'));
        await fitIs(tab, /^The files take 2 sectors, and this disk has 1 empty: leave some out, or put them on a new disk\.$/);
        assert.equal(await tab.$eval('#disk > button', (b) => b.disabled), true);

        // A disk that the browser could not hand over is said on the panel and in the status; the next press makes it.
        await clear(tab);
        await drop(tab, [['MORE.TXT', notes]]);
        await statusSays(tab, /^1 text for a PC\./);
        await tab.click('#make-disk');
        await fitIs(tab, /fit/);
        await tab.evaluate(() => {
            window.blobFault = true;
        });
        await tab.click('#disk > button');
        const said = 'The disk could not be made. Injected Blob fault. Press the button to try again.';
        await tab.waitForFunction((text) => document.querySelector('#disk .actions p')?.textContent === text, {}, said);
        assert.equal(await tab.$eval('#status', (p) => p.textContent), `1 text for a PC. To Atari in its row makes it ATASCII again, for the Atari. ${said}`);
        await tab.evaluate(() => {
            window.blobFault = false;
        });
        const made = readFileSync(await downloadImage(tab, downloads));
        assert.equal(made.length, 16 + 720 * 128);
    });

    test('a text whose form its mark cannot tell is asked once, and To Atari, Make and Add give it the same bytes, which dropped back are text', async () => {
        const { tab, downloads } = await openPage(browser, page);
        // No {ATASCII} mark, and braces: {CLEAR} is the clear-screen code in the Unicode form, seven
        // characters in plain text.
        const clearing = text(['10 PRINT "{CLEAR}"', '20 PRINT "READY"']);
        const atascii = Buffer.from('10 PRINT "\x7d"\x9b20 PRINT "READY"\x9b', 'latin1');
        await drop(tab, [['CLEAR.TXT', clearing]]);
        await statusSays(tab, /^1 text for a PC\./);
        await tab.click(`${row('CLEAR.TXT')} button[aria-label="To Atari: CLEAR.TXT"]`);
        await (await tab.waitForSelector(`${row('CLEAR.TXT')} button[aria-label="The Unicode form: CLEAR.TXT"]`)).click();
        await tab.waitForSelector(`${row('CLEAR.TXT')} a[download="CLEAR.LST"]`);
        const toAtari = readFileSync(await download(downloads, () => tab.click(`${row('CLEAR.TXT')} a[download="CLEAR.LST"]`)));
        assert.ok(toAtari.equals(atascii));
        // Make asks nothing more: the row's answer is the text's.
        await tab.click('#make-disk');
        await fitIs(tab, /fit/);
        assert.equal(await tab.$(`${panelRow('CLEAR.TXT')} p.note button`), null);
        const made = readFileSync(await downloadImage(tab, downloads));

        // Added to a disk, picked anew, it is asked once in its row of the panel.
        await drop(tab, [['made.atr', made]]);
        await statusSays(tab, /of 2 converted/);
        await tab.click(addButton('made.atr'));
        const folder = mkdtempSync(join(output, 'clear-'));
        writeFileSync(join(folder, 'AGAIN.TXT'), clearing);
        await (await tab.waitForSelector('#disk-pick')).uploadFile(join(folder, 'AGAIN.TXT'));
        await fitIs(tab, /say which it is/);
        await (await tab.waitForSelector(`${panelRow('AGAIN.TXT')} button[aria-label="The Unicode form: AGAIN.TXT"]`)).click();
        await fitIs(tab, /fit/);
        const added = readFileSync(await downloadImage(tab, downloads));

        // Dropped back, To Atari's output and the disks' copies are the same bytes, and text.
        await clear(tab);
        await drop(tab, [['CLEAR.LST', toAtari], ['added.atr', added]]);
        await statusSays(tab, /of 3 converted/);
        await markPaths(tab);
        assert.equal(await tab.$eval(row('CLEAR.LST'), (li) => li.dataset.kind), 'text');
        for (const at of ['added.atr/CLEAR.TXT', 'added.atr/AGAIN.TXT']) {
            assert.equal(await tab.$eval(rowAt(at), (li) => [li.dataset.state, li.dataset.kind].join()), 'converted,text', at);
            const copy = readFileSync(await download(downloads, () => tab.click(anchor(at, at.split('/')[1]))));
            assert.ok(copy.equals(atascii), at);
        }
    });

    test('making and adding, at 320 px, light and dark, with no accessibility violation', async () => {
        const { tab } = await openPage(browser, page);
        await tab.setViewport({ width: 320, height: 640 });
        // NOTES.TXT comes first, and is previewed: a preview of many lines takes axe-core long.
        await drop(tab, [['NOTES.TXT', notes], ['dos20s.atr', disk('dos20s.atr')]]);
        await statusSays(tab, /of 6 converted/);
        const panels = [
            ['make', () => tab.click('#make-disk')],
            ['add', async () => {
                await tab.click(addButton('dos20s.atr'));
                const path = join(mkdtempSync(join(output, 'axe-')), 'NEW.TXT');
                writeFileSync(path, notes);
                await (await tab.waitForSelector('#disk-pick')).uploadFile(path);
            }],
        ];
        for (const [panel, open] of panels) {
            await open();
            await fitIs(tab, /fit/);
            assert.equal(await tab.evaluate(() => document.activeElement.id), 'disk-title');
            assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'nothing wider than the screen');
            for (const scheme of ['light', 'dark']) {
                await colourScheme(tab, name, scheme);
                await tab.screenshot({ path: join(output, `disk-${panel}-320-${scheme}-${name}.png`), fullPage: true });
                assert.deepEqual(await accessibilityFindings(tab), [], `${panel}, ${scheme}`);
            }
        }
    });
});
