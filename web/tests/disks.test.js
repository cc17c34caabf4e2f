// Disk images and SAVEd BASIC in the page, in each browser: the sample disks and programs picked
// and dropped, every download byte for byte what the writer, the native program or the module give.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { test } from 'node:test';
import { deflateSync, unzipSync, zipSync } from 'fflate';
import { loadAtari } from '../page/atari.js';
import { listBasic } from '../page/atari-files.js';
import { toUnicode } from '../page/atari-text.js';
import { accessibilityFindings, colourScheme, convertAnyway, download, downloadZip, drop, openPage } from './browsers.js';
import { eachBrowser } from './each-browser.js';
import { markPaths, rowAt } from './paths.js';
import { nativeConversion, output, page, readModule, sampleWriter } from './environment.js';

const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
const unicode = async (bytes) => Buffer.from(await toUnicode(atari, bytes));

mkdirSync(output, { recursive: true });
const samples = mkdtempSync(join(output, 'samples-'));
execFileSync(sampleWriter, [samples]);
const disks = join(samples, 'disks');
const programs = join(samples, 'programs');
const program = (name) => readFileSync(join(programs, name));

// The files that the writer put beside an image, by their paths on the disk.
function filesOf(image) {
    const folder = join(disks, image.replace(/\.(atr|xfd|dcm)$/, ''));
    const walk = (at) => readdirSync(at).flatMap((name) => {
        const path = join(at, name);
        return statSync(path).isDirectory() ? walk(path) : [[relative(folder, path), readFileSync(path)]];
    });
    return new Map(walk(folder));
}

// A boot disk with no DOS: an ATR header and 720 empty sectors.
const boot = new Uint8Array(16 + 720 * 128);
boot.set([0x96, 0x02, 0x80, 0x16, 0x80, 0x00]);

const row = rowAt;
// The status, once the page has said what it did, and each row's path marked.
async function settled(tab) {
    await tab.waitForFunction(() => document.getElementById('status').textContent);
    await markPaths(tab);
}
const anchor = (name, file) => `${row(name)} > .actions a[download="${file}"]`;

// Each sample image, what the page says it is, its files that are not converted as text, and the
// dates that it keeps, as the sample writer stamps them (atari/tests/spartados_samples.cpp).
const flaggedOnDos20s = { 'GAME.BAS': 'flagged', 'GAME.COM': 'flagged', 'ONE.LST': 'flagged', 'EMPTY.TXT': 'empty' };
const flaggedOnSparta = { 'BIG.DAT': 'flagged', EMPTY: 'empty', 'GAMES/GAME.BAS': 'flagged', 'LAST.COM': 'flagged' };
const spartaDates = {
    'README.TXT': '1994-06-06 15:46',
    'BIG.DAT': '2005-12-31 00:01',
    EMPTY: '',
    'LAST.COM': '1980-01-01 12:00',
    'GAMES/GAME.BAS': '1987-03-02 04:05',
    'GAMES/OLD/OLD.LST': '2079-10-09 08:07',
};
const images = [
    ['dos20s.atr', 'Atari DOS 2 (2.0S or 2.5) disk, single density, 5 files', flaggedOnDos20s],
    ['dos20s.xfd', 'Atari DOS 2 (2.0S or 2.5) disk, single density, 5 files', flaggedOnDos20s],
    ['dos25.atr', 'Atari DOS 2.5 disk, enhanced density, 2 files', { 'LARGE.TXT': 'flagged' }],
    ['dos25.xfd', 'Atari DOS 2.5 disk, enhanced density, 2 files', { 'LARGE.TXT': 'flagged' }],
    ['mydos.atr', 'MyDOS disk, double density, 5 files', { 'README.TXT': 'flagged', 'GAMES/EMPTY.DAT': 'empty' }],
    ['mydos.xfd', 'MyDOS disk, double density, 5 files', { 'README.TXT': 'flagged', 'GAMES/EMPTY.DAT': 'empty' }],
    ['mydos-large.atr', 'MyDOS disk, 1440 sectors of 256 bytes, 2 files', { 'HUGE.TXT': 'flagged' }],
    ['basic.atr', 'Atari DOS 2 (2.0S or 2.5) disk, single density, 4 files',
        { 'HELLO.BAS': 'listed', 'TURBO.BAS': 'listed', 'DAMAGED.BAS': 'listed' }],
    ['damaged.atr', 'Atari DOS 2 (2.0S or 2.5) disk, single density, 5 files', { ...flaggedOnDos20s, 'MANY.LST': 'damaged' }],
    ['dos20s.dcm', 'Atari DOS 2 (2.0S or 2.5) disk, single density, 5 files', flaggedOnDos20s],
    ['spartados.atr', 'SpartaDOS 2.x/3.x disk, single density, 6 files', flaggedOnSparta, spartaDates],
    ['spartados-x.atr', 'SpartaDOS (version $21) disk, double density, 6 files', flaggedOnSparta, spartaDates],
    ['spartados-512.atr', 'SpartaDOS X disk, 1000 sectors of 512 bytes, 6 files', flaggedOnSparta, spartaDates],
    ['bwdos.atr', 'BW-DOS disk, enhanced density, 7 files', { ...flaggedOnSparta, 'DOS/XBW131.DOS': 'flagged' }, { ...spartaDates, 'DOS/XBW131.DOS': '1995-04-20 10:00' }],
];

// Each download of the file at path on image, as the page must give it: its name, and its bytes.
async function expectedDownloads(path, bytes, state) {
    const name = path.split('/').pop();
    if (state === 'damaged') return [[name, bytes]];
    const asItIs = [name, bytes];
    if (state === 'flagged' || state === 'empty') return [asItIs];
    if (state === 'listed') {
        const listing = program(name.replace(/\.BAS$/, '.LST'));
        return [[`${name}.LST`, listing], [`${name}.txt`, nativeConversion(listing)], [`${name}.utf8.txt`, await unicode(listing)], asItIs];
    }
    return [[`${name}.txt`, nativeConversion(bytes)], [`${name}.utf8.txt`, await unicode(bytes)], asItIs];
}

// The directory entry of a file or folder on an image, found by its name as DOS pads it.
function entryOf(image, name) {
    const [stem, extension = ''] = name.split('.');
    const at = image.indexOf(Buffer.from(stem.padEnd(8) + extension.padEnd(3), 'latin1'));
    assert.ok(at >= 5, name);
    return at - 5;
}

// A copy of the image with one entry's name changed; '' gives a name of blanks.
function rename(image, name, to) {
    const renamed = Buffer.from(image);
    const [stem, extension = ''] = to.split('.');
    renamed.write(stem.padEnd(8) + extension.padEnd(3), entryOf(image, name) + 5, 'latin1');
    return renamed;
}

// Checks every file of the sample image as the page shows it at path: its row's state, each of
// its downloads byte for byte, its folders, and the image's own zip. The converted files, by
// their paths in the zip. dates: the date that each file's row shows, by its path, if the disk keeps any.
async function checkImage(tab, downloads, at, image, about, notText, dates = {}) {
    assert.equal(await tab.$eval(`${row(at)} > span`, (span) => span.textContent), about, at);
    const files = filesOf(image);
    const zipped = new Map();
    for (const [path, bytes] of files) {
        const state = notText[path] ?? 'converted';
        const file = `${at}/${path}`;
        assert.equal(await tab.$eval(row(file), (li) => li.dataset.state), state, file);
        assert.equal(await tab.$eval(`${row(file)} > span`, (span) => /, dated (.*)$/.exec(span.textContent)?.[1] ?? ''), dates[path] ?? '', file);
        for (const [name, expected] of await expectedDownloads(path, bytes, state)) {
            const got = readFileSync(await download(downloads, () => tab.click(anchor(file, name))));
            assert.equal(got.length, expected.length, `${file}: ${name}`);
            assert.ok(got.equals(expected), `${file}: ${name}`);
            // The zip holds every form but the file as it is.
            if (name !== path.split('/').pop()) zipped.set([...path.split('/').slice(0, -1), name].join('/'), expected);
        }
    }
    for (const folder of new Set([...files.keys()].map((path) => path.split('/').slice(0, -1).join('/')))) {
        if (folder) assert.equal(await tab.$eval(row(`${at}/${folder}`), (li) => li.dataset.state), 'folder');
    }
    if (!zipped.size) {
        assert.equal(await tab.$(`${row(at)} .zip button`), null, `${at}: no zip of no converted file`);
        return zipped;
    }
    const zip = unzipSync(readFileSync(await downloadZip(tab, downloads, `${row(at)} .zip`)));
    assert.deepEqual(Object.keys(zip).sort(), [...zipped.keys()].sort(), at);
    for (const [path, bytes] of Object.entries(zip)) assert.ok(Buffer.from(bytes).equals(zipped.get(path)), path);
    return zipped;
}

eachBrowser((browser, name) => {
    test('each sample image lists its files, and every download and the zip are byte for byte', async () => {
        for (const [image, about, notText, dates] of images) {
            const { tab, requests, errors, downloads } = await openPage(browser, page);
            await (await tab.$('#pick')).uploadFile(join(disks, image));
            await settled(tab);
            await checkImage(tab, downloads, image, image, about, notText, dates);
            assert.deepEqual(errors, []);
            assert.deepEqual(requests, []);
            await tab.close();
        }
    });

    test('a zip of images, one in a zip of its own, opens as if each were dropped, byte for byte', async () => {
        const chosen = [images[0], images[4], images[7]];
        const [dos20s, mydos, basic] = chosen.map(([image]) => readFileSync(join(disks, image)));
        const zip = zipSync({ 'disks/dos20s.atr': dos20s, 'disks/mydos.atr': mydos, 'more.zip': zipSync({ 'basic.atr': basic }) });
        const { tab, requests, errors, downloads } = await openPage(browser, page);
        await drop(tab, [['samples.zip', zip]]);
        await settled(tab);
        const at = ['samples.zip/disks/dos20s.atr', 'samples.zip/disks/mydos.atr', 'samples.zip/more.zip/basic.atr'];
        const all = new Map();
        for (const [index, [image, about, notText]] of chosen.entries()) {
            const zipped = await checkImage(tab, downloads, at[index], image, about, notText);
            for (const [path, bytes] of zipped) all.set(`${at[index]}/${path}`, bytes);
        }
        await tab.screenshot({ path: join(output, `zip-input-${name}.png`), fullPage: true });
        // One zip of all, each image a folder in it.
        const whole = unzipSync(readFileSync(await downloadZip(tab, downloads, '#zip')));
        assert.deepEqual(Object.keys(whole).sort(), [...all.keys()].sort());
        for (const [path, bytes] of Object.entries(whole)) assert.ok(Buffer.from(bytes).equals(all.get(path)), path);
        assert.deepEqual(errors, []);
        assert.deepEqual(requests, []);
    });

    test('a name in inverse video is drawn in inverse in the list, and named in words, with no brace', async () => {
        // ONE.LST renamed "   BIBO-" in inverse video, as banner entries are named.
        const banner = Buffer.from(readFileSync(join(disks, 'dos20s.atr')));
        Buffer.from([0xa0, 0xa0, 0xa0, ...Buffer.from('BIBO-')].map((byte) => byte | 0x80)).copy(banner, entryOf(banner, 'ONE.LST') + 5);
        const { tab } = await openPage(browser, page);
        await drop(tab, [['banner.atr', banner]]);
        await tab.waitForFunction(() => document.getElementById('status').textContent);
        await markPaths(tab);
        const file = row('banner.atr/{INV}   BIBO-{/INV}.LST');
        const shown = await tab.$eval(file, (li) => {
            const name = li.querySelector('strong');
            const inverse = name.querySelector('.inverse-name');
            const style = getComputedStyle(inverse);
            const page = getComputedStyle(document.body);
            return {
                text: name.textContent,
                inverse: inverse.textContent,
                drawn: [style.color, style.backgroundColor],
                paper: [page.color, page.backgroundColor],
                said: [getComputedStyle(inverse, '::before').content, getComputedStyle(inverse, '::after').content],
                labels: [...li.querySelectorAll('[aria-label]')].map((each) => each.getAttribute('aria-label')),
            };
        });
        const { drawn, paper, ...words } = shown;
        assert.deepEqual(words, {
            text: '   BIBO-.LST',
            inverse: '   BIBO-',
            said: ['"" / "inverse: "', '"" / " end inverse"'],
            labels: ['Convert anyway: inverse: BIBO- end inverse .LST'],
        });
        assert.deepEqual(drawn, [...paper].reverse(), 'the page\'s colours, the other way round');
        // Its name as a screen reader reads it; its download's name is the library's to make.
        if (name === 'chromium') {
            const names = [];
            const walk = (node) => (node.children ? node.children.forEach(walk) : names.push(node.name ?? ''));
            walk(await tab.accessibility.snapshot({ root: await tab.$(`${file} > strong`), interestingOnly: false }));
            assert.equal(names.join('').replace(/\s+/g, ' '), 'inverse: BIBO- end inverse.LST');
        }
    });

    test('crafted disks: folders named with blanks or twice, and names alike but for case, give one row and one name each', async () => {
        const mydos = readFileSync(join(disks, 'mydos.atr'));
        const dos20s = readFileSync(join(disks, 'dos20s.atr'));
        const blank = rename(rename(mydos, 'GAMES', ''), 'OLD', '');
        const twice = Buffer.from(mydos);
        const games = entryOf(twice, 'GAMES');
        twice.copy(twice, games + 32, games, games + 16);
        const alike = rename(rename(rename(dos20s, 'EMPTY.TXT', 'SAME.TXT'), 'ONE.LST', 'SAME.TXT'), 'MANY.LST', 'same.txt');
        // GAME.COM starts past the disk's last sector: nothing of it can be read.
        alike.writeUInt16LE(9999, entryOf(alike, 'GAME.COM') + 3);
        const mydosFiles = filesOf('mydos.atr');
        const cases = [
            ['blank.atr', blank, [
                ['README.TXT', 'flagged'], ['(no name)', 'folder'], ['(no name)/GAME.LST', 'converted'], ['(no name)/EMPTY.DAT', 'empty'],
                ['(no name)/(no name)', 'folder'], ['(no name)/(no name)/OLD.LST', 'converted'], ['LAST.LST', 'converted']],
            ['(no name)/GAME.LST', '(no name)/(no name)/OLD.LST', 'LAST.LST'].flatMap((file) => [`${file}.txt`, `${file}.utf8.txt`])],
            ['twice.atr', twice, [
                ['README.TXT', 'flagged'], ['GAMES', 'folder'], ['GAMES/GAME.LST', 'converted'], ['GAMES/EMPTY.DAT', 'empty'],
                ['GAMES/OLD', 'folder'], ['GAMES/OLD/OLD.LST', 'converted'], ['LAST.LST', 'converted'], ['GAMES', 'damaged']],
            ['GAMES/GAME.LST', 'GAMES/OLD/OLD.LST', 'LAST.LST'].flatMap((file) => [`${file}.txt`, `${file}.utf8.txt`])],
            ['alike.atr', alike, [
                ['SAME.TXT', 'empty'], ['SAME.TXT', 'flagged'], ['same.txt', 'converted'], ['GAME.BAS', 'flagged'], ['GAME.COM', 'damaged']],
            ['SAME.TXT.txt', 'same.txt (2).txt', 'same.txt.utf8.txt'], 1],
        ];
        // anyway: the row, by its place, of a file that is not text but is converted all the same.
        for (const [image, bytes, rows, zipped, anyway] of cases) {
            const { tab, errors, downloads } = await openPage(browser, page);
            await drop(tab, [[image, bytes]]);
            await settled(tab);
            assert.deepEqual(await tab.$$eval(`${row(image)} li:not(.problems li)`, (found) => found.map((li) => [li.dataset.path, li.dataset.state])),
                rows.map(([path, state]) => [`${image}/${path}`, state]), image);
            if (anyway !== undefined) await convertAnyway(tab, `${row(image)} .files > li:nth-child(${anyway + 1})`);
            await tab.screenshot({ path: join(output, `crafted-${image}-${name}.png`), fullPage: true });
            const zip = unzipSync(readFileSync(await downloadZip(tab, downloads, `${row(image)} .zip`)));
            assert.deepEqual(Object.keys(zip), zipped, image);
            if (image !== 'alike.atr') {
                assert.ok(Buffer.from(zip[zipped[2]]).equals(nativeConversion(mydosFiles.get('GAMES/OLD/OLD.LST'))));
                continue;
            }
            // Every download of the disk under a name of its own, ignoring case.
            const names = await tab.$$eval(`${row(image)} .files a[download]`, (links) => links.map((a) => a.download));
            // The empty file is offered as it is; the data, converted anyway, has no Unicode form.
            assert.deepEqual(names, ['SAME.TXT', 'SAME.TXT (2).txt', 'SAME (2).TXT',
                'same.txt.txt', 'same (3).txt', 'same.txt.utf8.txt', 'GAME.BAS']);
            // The damaged file of which nothing was read: no link, and no kind.
            assert.deepEqual(await tab.$eval(row(`${image}/GAME.COM`), (li) => [li.querySelector('span').textContent, li.querySelector('p').textContent]),
                ['nothing could be read', 'This file is damaged. Sector 9999 is outside the disk\'s sectors 1–720, yet the directory starts the file there. Nothing of it could be read: copy it again from another disk, if you have one. The other files are not affected.']);
            const same = readFileSync(await download(downloads, () => tab.click(anchor(`${image}/same.txt`, 'same (3).txt'))));
            assert.ok(same.equals(filesOf('dos20s.atr').get('MANY.LST')));
            assert.deepEqual(errors, []);
        }
    });

    test('SAVEd programs dropped alone and on a disk image list as LIST writes them', async () => {
        const { tab, requests, downloads } = await openPage(browser, page);
        const hello = readFileSync(new URL('../../examples/HELLO.LST', import.meta.url));
        await drop(tab, [['HELLO.BAS', program('HELLO.BAS')], ['TURBO.BAS', program('TURBO.BAS')],
            ['DAMAGED.BAS', program('DAMAGED.BAS')], ['basic.atr', readFileSync(join(disks, 'basic.atr'))],
            ['HELLO.LST', hello]]);
        await settled(tab);
        assert.equal(await tab.$eval('#status', (p) => p.textContent), '8 of 8 converted, 6 of them listed from SAVEd BASIC. Download each file from its row, or them all in one zip.');

        const cases = [
            ['HELLO', 'Atari BASIC', []],
            ['TURBO', 'Turbo-BASIC XL', []],
            ['DAMAGED', 'Atari BASIC', ['In line 20, the line length is 0, shorter than a line: the lines after it cannot be found.']],
        ];
        for (const [base, dialect, problems] of cases) {
            const listing = program(`${base}.LST`);
            // The disk's downloads come second, and so take the second of each name.
            for (const [at, name] of [[`${base}.BAS`, `${base}.BAS`], [`basic.atr/${base}.BAS`, `${base}.BAS (2)`]]) {
                const shown = await tab.$eval(row(at), (li) => ({
                    message: li.querySelector(':scope > p').textContent,
                    problems: [...li.querySelectorAll('.problems li')].map((item) => item.textContent),
                }));
                assert.equal(shown.message, `Listed as ${dialect}${problems.length ? ', with 1 problem:' : '.'}`, at);
                assert.deepEqual(shown.problems, problems, at);
                const listed = readFileSync(await download(downloads, () => tab.click(anchor(at, `${name}.LST`))));
                assert.ok(listed.equals(listing), at);
                const text = readFileSync(await download(downloads, () => tab.click(anchor(at, `${name}.txt`))));
                assert.ok(text.equals(nativeConversion(listing)), at);
            }
            // The preview is the listing's bytes, as the Atari showed them.
            await tab.click(`${row(`${base}.BAS`)} button`);
            await tab.waitForFunction((title) => document.getElementById('preview-title').textContent === title, {},
                `Preview of ${base}.BAS, listed as ${dialect}`);
            assert.equal(await tab.$eval('#preview', (pre) => pre.textContent), listing.toString('latin1').replaceAll('\x9b', '\n'));
        }

        // All in one zip, the disk as a folder, each name as the file's own with .txt added, and
        // beside it the listing and the Unicode form.
        const all = unzipSync(readFileSync(await downloadZip(tab, downloads, '#zip')));
        const names = ['DAMAGED.BAS', 'HELLO.BAS', 'TURBO.BAS'].flatMap((file) => [`${file}.LST`, `${file}.txt`, `${file}.utf8.txt`])
            .concat(['HELLO.LST.txt', 'HELLO.LST.utf8.txt']).sort();
        assert.deepEqual(Object.keys(all).sort(), [...names, ...names.map((file) => `basic.atr/${file}`)]);
        for (const at of ['', 'basic.atr/']) {
            assert.ok(Buffer.from(all[`${at}TURBO.BAS.txt`]).equals(nativeConversion(program('TURBO.LST'))), at);
        }
        assert.ok(Buffer.from(all['HELLO.LST.txt']).equals(nativeConversion(hello)));
        assert.ok(Buffer.from(all['basic.atr/HELLO.LST.txt']).equals(nativeConversion(program('HELLO.LST'))));
        assert.deepEqual(requests, []);
    });

    test('a damaged file and a disk of another file system are named, and the rest is read', async () => {
        const { tab, requests, downloads } = await openPage(browser, page);
        // A file named as an image but holding none is read as one, and says why it is none.
        const picture = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 155, 127]);
        await drop(tab, [['boot.atr', boot], ['damaged.atr', readFileSync(join(disks, 'damaged.atr'))], ['PICTURE.ATR', picture]]);
        await settled(tab);
        assert.equal(await tab.$eval('#status', (p) => p.textContent),
            '0 of 5 converted, 3 not text, 1 empty, 1 damaged, 2 disk images not read. Nothing was converted: each row says why, and what to do.');
        assert.deepEqual(await tab.$eval(row('boot.atr'), (li) => [li.dataset.state, li.querySelector('p').textContent]),
            ['error', 'A disk image of no DOS\'s files. A boot disk: it starts a program by itself and holds no DOS directory. If it boots, boot it in an emulator.']);
        assert.deepEqual(await tab.$eval(row('PICTURE.ATR'), (li) => [li.dataset.state, li.querySelector('p').textContent]),
            ['error', 'Not a disk image that the page knows. Neither an ATR image nor an XFD image (an XFD image is 92160, 133120, 183936 or 184320 bytes). If it is one, it may be of a format that only an emulator opens.']);
        assert.match(await tab.$eval(`${row('damaged.atr/MANY.LST')} > p`, (p) => p.textContent),
            /^This file is damaged\. The chain of sectors loops back to sector \d+\. The other files are not affected\.$/);
        const readable = readFileSync(await download(downloads, () => tab.click(anchor('damaged.atr/MANY.LST', 'MANY.LST'))));
        assert.ok(readable.equals(filesOf('damaged.atr').get('MANY.LST')));
        assert.equal(readable.length, 3 * 125);
        assert.deepEqual(requests, []);
    });

    test('a program that either dialect lists says why it took one, and lists as the other when asked, under the same names', async () => {
        const { tab, requests, downloads } = await openPage(browser, page);
        const saved = program('HELLO.BAS');
        await drop(tab, [['HELLO.BAS', saved], ['TURBO.BAS', program('TURBO.BAS')]]);
        await tab.waitForSelector('li[data-name="HELLO.BAS"][data-state="listed"]');
        await tab.waitForSelector('li[data-name="TURBO.BAS"][data-state="listed"]');
        await markPaths(tab);
        const told = (at) => tab.$eval(row(at), (li) => [li.querySelector(':scope > p').textContent,
            li.querySelector(':scope > p.note').textContent, [...li.querySelectorAll(':scope > .actions button')].map((b) => b.textContent)]);
        const expected = async (dialect) => {
            const listed = await listBasic(atari, saved, dialect);
            return [`Listed as ${{ atari: 'Atari BASIC', turbo: 'Turbo-BASIC XL' }[listed.dialect]}.`, listed.reason];
        };
        assert.deepEqual(await told('HELLO.BAS'), [...(await expected()), ['Preview', 'To Atari', 'List as Turbo-BASIC XL'].filter((b) => b !== 'To Atari')]);
        assert.match((await told('HELLO.BAS'))[1], /^Every keyword in it is both Atari BASIC's and Turbo-BASIC XL's,/);
        // Turbo-BASIC XL's own tokens allow no other dialect.
        assert.deepEqual((await told('TURBO.BAS'))[2], ['Preview']);

        await tab.click(`${row('HELLO.BAS')} button[aria-label="List as Turbo-BASIC XL: HELLO.BAS"]`);
        await tab.waitForFunction((at) => document.querySelector(at).textContent.startsWith('As asked'), {}, `${row('HELLO.BAS')} > p.note`);
        assert.deepEqual(await told('HELLO.BAS'), [...(await expected('turbo')), ['Preview', 'List as Atari BASIC']]);
        assert.equal(await tab.evaluate(() => document.activeElement.download), 'HELLO.BAS.LST');
        const { listing } = await listBasic(atari, saved, 'turbo');
        for (const [file, bytes] of [['HELLO.BAS.LST', Buffer.from(listing)], ['HELLO.BAS.txt', nativeConversion(listing)],
            ['HELLO.BAS.utf8.txt', await unicode(listing)]]) {
            assert.ok(readFileSync(await download(downloads, () => tab.click(anchor('HELLO.BAS', file)))).equals(bytes), file);
        }
        assert.deepEqual(requests, []);
    });

    test('a program of BASIC A+, not listed unasked, says why and lists as either dialect when asked', async () => {
        const { tab, requests, downloads } = await openPage(browser, page);
        // 10 END, kept with BASIC A+'s SAVE (token 29) in the direct-mode line.
        const aPlus = Uint8Array.from([0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 7, 1, 13, 1, 0, 10, 0, 6, 6, 21, 22, 0, 128, 6, 6, 29, 15]);
        await drop(tab, [['APLUS.BAS', aPlus]]);
        await tab.waitForSelector('li[data-name="APLUS.BAS"][data-state="flagged"]');
        await markPaths(tab);
        const told = () => tab.$eval(row('APLUS.BAS'), (li) => [li.dataset.state, li.querySelector(':scope > p.note').textContent,
            [...li.querySelectorAll(':scope > .actions button')].map((b) => b.textContent)]);
        const [, reason, buttons] = await told();
        assert.match(reason, /^The SAVE command kept at its end is numbered as BASIC A\+ numbers its keywords/);
        assert.deepEqual(buttons, ['Convert anyway', 'List as Atari BASIC', 'List as Turbo-BASIC XL']);

        await tab.click(`${row('APLUS.BAS')} button[aria-label="List as Atari BASIC: APLUS.BAS"]`);
        await tab.waitForSelector('li[data-name="APLUS.BAS"][data-state="listed"]');
        assert.match((await told())[1], /^As asked: the SAVE command/);
        const { listing } = await listBasic(atari, aPlus, 'atari');
        assert.ok(listing.length > 0);
        assert.ok(readFileSync(await download(downloads, () => tab.click(anchor('APLUS.BAS', 'APLUS.BAS.LST')))).equals(Buffer.from(listing)));
        assert.deepEqual(requests, []);
    });

    test('a DCM archive, told by its signature, that ends early says so, and offers what could be read', async () => {
        const { tab, requests, downloads } = await openPage(browser, page);
        const archive = readFileSync(join(disks, 'dos20s.dcm'));
        // Its last byte gone, every file is whole; at half its length, no directory is left.
        await drop(tab, [['CUT.ARC', archive.subarray(0, archive.length - 1)], ['half.dcm', archive.subarray(0, archive.length / 2)]]);
        await settled(tab);
        const cut = await tab.$eval(row('CUT.ARC'), (li) => [li.dataset.state, li.querySelector(':scope > span').textContent,
            li.querySelector(':scope > p').textContent]);
        assert.deepEqual(cut.slice(0, 2), ['read', 'Atari DOS 2 (2.0S or 2.5) disk, single density, 5 files']);
        assert.match(cut[2], new RegExp(`^The image itself is damaged\\. The DCM archive is cut short: it ends at byte ${archive.length - 1}, inside a pass\\. Sectors 1–\\d+ were unpacked from it; whatever it held after them is lost\\. Its files below are what could be read\\.$`));
        const many = readFileSync(await download(downloads, () => tab.click(anchor('CUT.ARC/MANY.LST', 'MANY.LST.txt'))));
        assert.ok(many.equals(nativeConversion(filesOf('dos20s.dcm').get('MANY.LST'))));
        assert.match(await tab.$eval(`${row('half.dcm')} > p`, (p) => p.textContent),
            /^A damaged disk image\. The DCM archive is cut short: it ends at byte \d+, [^.]+\. Sectors 1–\d+ were unpacked from it; whatever it held after them is lost\. What was unpacked holds no disk directory that can be read\. Make the image again from the disk, or from another copy, if you can\.$/);
        assert.deepEqual(requests, []);
    });

    test('zips as other tools write them: streamed to a pipe, damaged, encrypted, from a Mac, and of folders 32,000 deep', async () => {
        const { tab, errors } = await openPage(browser, page);
        const folder = mkdtempSync(join(output, 'zips-'));
        const hello = program('HELLO.LST');
        // A zip stored in a zip carries the signatures of its headers in its data; Info-ZIP's zip,
        // writing to a pipe, gives each member's sizes only after its data.
        writeFileSync(join(folder, 'INNER.ZIP'), zipSync({ 'A.LST': hello, 'B.LST': hello }, { level: 0 }));
        writeFileSync(join(folder, 'HELLO.LST'), hello);
        const zip = (...args) => execFileSync('sh', ['-c', `cd '${folder}' && zip -q ${args.join(' ')} | cat`]);
        const streamed = zip('-0 -', 'INNER.ZIP HELLO.LST');
        assert.equal(streamed.readUInt16LE(6) & 8, 8, 'its sizes follow its data');
        const locked = zip('-P secret -', 'HELLO.LST');
        // One byte of a stored member's data changed.
        const crc = Buffer.from(zipSync({ 'BAD.LST': hello }, { level: 0 }));
        crc[30 + 'BAD.LST'.length + 3] ^= 1;
        const mac = zipSync({ 'HELLO.LST': hello, '__MACOSX/._HELLO.LST': new Uint8Array(82), '._DISK.ATR': new Uint8Array(82) });
        const deep = zipSync({ 'deep.atr': readFileSync(join(disks, 'deep.atr')) });
        await drop(tab, [['STREAMED.ZIP', streamed], ['LOCKED.ZIP', locked], ['CRC.ZIP', crc], ['MAC.ZIP', mac], ['DEEP.ZIP', deep]]);
        await tab.waitForFunction(() => document.getElementById('status').textContent, { timeout: 240000 });
        const rows = (group) => tab.$$eval(`${group} > li`, (found) => found.map((li) => [li.dataset.name, li.dataset.state]));
        // In the order of their names, as every drop is: the files, then the disks and zips.
        assert.deepEqual(await rows('#files'), [
            ['CRC.ZIP/BAD.LST', 'damaged'], ['LOCKED.ZIP/HELLO.LST', 'damaged'], ['MAC.ZIP/HELLO.LST', 'converted'],
            ['STREAMED.ZIP/HELLO.LST', 'converted'], ['STREAMED.ZIP/INNER.ZIP/A.LST', 'converted'], ['STREAMED.ZIP/INNER.ZIP/B.LST', 'converted'],
        ]);
        assert.deepEqual(await rows('#disks'), [['DEEP.ZIP/deep.atr', 'read'], ['MAC.ZIP', 'note']]);
        const said = (at) => tab.$eval(`.list li[data-name="${at}"] > p`, (p) => p.textContent);
        assert.match(await said('LOCKED.ZIP/HELLO.LST'), /^This file is damaged\. It is encrypted, so it is not unpacked\. Nothing of it could be read/);
        assert.equal(await tab.$$eval('#files > li[data-name="LOCKED.ZIP/HELLO.LST"] a[download]', (links) => links.length), 0);
        assert.match(await said('CRC.ZIP/BAD.LST'), /^This file is damaged\. Its bytes are not the ones that were zipped, as their check sum \(CRC-32\) is [0-9A-F]{8} where the zip gives/);
        assert.match(await said('MAC.ZIP'), /^Left out 2 files that macOS adds to the zips that it makes/);
        // Each folder's row shows its own name at its depth, and the file at the bottom is text.
        const bottom = '#disks > li[data-name="DEEP.ZIP/deep.atr"] .files > li:last-child';
        assert.deepEqual(await tab.$eval(bottom, (li) => [li.dataset.name, li.dataset.depth, li.dataset.state]), ['DEEP.LST', '32001', 'converted']);
        assert.equal(await tab.evaluate(() => document.querySelectorAll('#disks > li[data-name="DEEP.ZIP/deep.atr"] .files > li[data-state="folder"]').length), 32000);
        // The page still answers: a file dropped now is converted.
        await drop(tab, [['AFTER.LST', hello]]);
        await tab.waitForSelector('#files > li[data-name="AFTER.LST"][data-state="converted"]');
        assert.deepEqual(errors, []);
    });

    test('a disk listing from the keyboard, at 320 px, light and dark, with no accessibility violation', async () => {
        const { tab, requests, downloads } = await openPage(browser, page);
        await drop(tab, [['basic.atr', readFileSync(join(disks, 'basic.atr'))]]);
        await tab.waitForSelector('#preview-section:not([hidden])');
        await markPaths(tab);
        await tab.setViewport({ width: 320, height: 640 });
        assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'nothing wider than the screen');

        // Tab reaches the pickers, the status's counts, the search, the filter, Clear and Make a disk,
        // then the list, once, on the disk's row, then the preview opened in its first program's row.
        const focused = [];
        for (let presses = 0; presses < 10; ++presses) {
            await tab.keyboard.press('Tab');
            focused.push(await tab.evaluate(() => {
                const at = document.activeElement;
                return at.id || (at.tagName === 'LI' ? at.getAttribute('aria-label') : at.textContent);
            }));
        }
        assert.deepEqual(focused, ['pick', 'pick-folder', '4 of 4 converted', '3 of them listed from SAVEd BASIC', 'search', 'readable-only', 'clear', 'make-disk',
            'basic.atr, Atari DOS 2 (2.0S or 2.5) disk, single density, 4 files, unfolded', 'preview-close']);
        // The disk's actions, then its first program's row and its listing, which Enter downloads.
        await tab.focus(row('basic.atr'));
        const reached = [];
        for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'Escape', 'ArrowDown', 'ArrowRight']) {
            await tab.keyboard.press(key);
            reached.push(await tab.evaluate(() => document.activeElement.getAttribute('aria-label') ?? document.activeElement.textContent));
        }
        assert.deepEqual(reached, ['Zip its 4 converted files as basic.atr.zip', 'Files on basic.atr', 'Add files to this disk: basic.atr',
            'basic.atr, Atari DOS 2 (2.0S or 2.5) disk, single density, 4 files, unfolded', 'HELLO.BAS, SAVEd BASIC program, listed from SAVEd BASIC', 'Download HELLO.BAS.LST']);
        const path = await download(downloads, () => tab.keyboard.press('Enter'));
        assert.ok(readFileSync(path).equals(program('HELLO.LST')));
        assert.deepEqual(requests, []);

        // The picture of the page: a disk's files, and a Turbo-BASIC XL program listed.
        await tab.click(`${row('basic.atr/TURBO.BAS')} button`);
        await tab.setViewport({ width: 800, height: 700 });
        await tab.screenshot({ path: join(output, `disk-${name}.png`), fullPage: true });
        await tab.setViewport({ width: 320, height: 640 });

        for (const scheme of ['light', 'dark']) {
            await colourScheme(tab, name, scheme);
            await tab.screenshot({ path: join(output, `disk-320-${scheme}-${name}.png`), fullPage: true });
            assert.deepEqual(await accessibilityFindings(tab), [], scheme);
        }
    });
});
