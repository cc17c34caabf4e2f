// The page's zips and names under Node: names in a zip that lead nowhere out of it, dates out of
// its range, the bounds of a dropped zip, and a disk's folder tree whatever its names and indexes.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { test } from 'node:test';
import { strToU8, unzipSync, zipSync } from 'fflate';
import { treeOrder } from '../page/images.js';
import { namePlace, safePart } from '../page/names.js';
import { ZipRefused, limits, unpack } from '../page/unzip.js';
import { makeZip, zipTime } from '../page/zips.js';
import { output } from './environment.js';

// Writes each name of the zip where it points, as a careless reader does; the folder's files.
function unpackCarelessly(zip, folder) {
    for (const [name, bytes] of Object.entries(unzipSync(zip))) {
        const path = join(folder, name);
        mkdirSync(dirname(path), { recursive: true });
        writeFileSync(path, bytes);
    }
    const walk = (at) => readdirSync(at).flatMap((name) => {
        const path = join(at, name);
        return statSync(path).isDirectory() ? walk(path) : [relative(folder, path)];
    });
    return walk(folder);
}

test('names in a zip lead nowhere out of it, differ when case is ignored, and keep what a person reads', async () => {
    const cases = [
        [['..', '..', 'etc', 'passwd'], '_/_/etc/passwd'],
        [['/', 'root.txt'], '_ (2)/root.txt'],
        [['C:\\WINDOWS', 'a:b.txt'], 'C__WINDOWS/a_b.txt'],
        [['', 'empty.txt'], '_ (3)/empty.txt'],
        [['           ', 'BLANK.LST.txt'], '_ (4)/BLANK.LST.txt'],
        [['.', 'dot.txt'], '_ (5)/dot.txt'],
        [['CON'], '_CON'],
        [['bell\u0007name.txt'], 'bell_name.txt'],
        [['DISK', 'SAME.TXT.txt'], 'DISK/SAME.TXT.txt'],
        [['DISK', 'SAME.TXT.txt'], 'DISK/SAME.TXT (2).txt'],
        [['DISK', 'same.txt.txt'], 'DISK/same.txt (3).txt'],
        [['disk', 'other.txt'], 'disk (2)/other.txt'],
        [['GAMES', 'GAME.LST.txt'], 'GAMES/GAME.LST.txt'],
    ];
    const files = cases.map(([parts], index) => ({ parts, blob: new Blob([`file ${index}`]), modified: Date.UTC(2001, 0, 1) }));
    const zip = new Uint8Array(await (await makeZip(files)).arrayBuffer());
    mkdirSync(output, { recursive: true });
    const folder = mkdtempSync(join(output, 'careless-'));
    const unpacked = unpackCarelessly(zip, join(folder, 'inside'));
    assert.deepEqual(readdirSync(folder), ['inside'], 'nothing lands beside the folder');
    assert.deepEqual(Object.keys(unzipSync(zip)), cases.map(([, name]) => name));
    assert.equal(unpacked.length, cases.length, 'every file is there');
    cases.forEach(([, name], index) => {
        const path = resolve(folder, 'inside', name);
        assert.ok(path.startsWith(join(folder, 'inside') + sep), name);
        assert.equal(readFileSync(path, 'utf8'), `file ${index}`, name);
    });
    const lower = unpacked.map((path) => path.toLowerCase());
    assert.equal(new Set(lower).size, lower.length);
});

test('one place gives each name once, ignoring case, and a safe part for anything', () => {
    const take = namePlace();
    assert.deepEqual(['MC.LST', 'MC.LST', 'mc.lst', 'MC', 'mc', 'MC (2).LST', 'README'].map(take),
        ['MC.LST', 'MC (2).LST', 'mc (3).lst', 'MC', 'mc (2)', 'MC (2) (2).LST', 'README']);
    assert.deepEqual(['..', '...', ' . ', 'a/b', 'name. ', 'lpt1.txt', 'Console'].map(safePart),
        ['_', '_', '_', 'a_b', 'name', '_lpt1.txt', 'Console']);
});

test('a text made ATASCII is named as Atari DOS names a file, in the same place as every download', () => {
    const take = namePlace();
    assert.equal(take('HELLO.LST'), 'HELLO.LST');
    const names = ['hello.txt', 'Hello World.md', '1st try.txt', '.txt', 'verylongname.txt', 'VERYLONGER.txt',
        ...Array.from({ length: 8 }, () => 'verylongname')].map(take.asAtari);
    assert.deepEqual(names, ['HELLO2.LST', 'HELLOWOR.LST', 'STTRY.LST', 'TEXT.LST', 'VERYLONG.LST', 'VERYLON2.LST',
        'VERYLON3.LST', 'VERYLON4.LST', 'VERYLON5.LST', 'VERYLON6.LST', 'VERYLON7.LST', 'VERYLON8.LST', 'VERYLON9.LST',
        'VERYLO10.LST']);
    assert.equal(take('verylo10.lst'), 'verylo10 (2).lst');
});

test('a date outside what a zip holds is brought into its range, and the zip is made', async () => {
    const inRange = new Date(2001, 5, 15, 12, 30).getTime();
    const cases = [
        [new Date(1975, 3, 1).getTime(), new Date(1980, 0, 1).getTime()],
        [1, new Date(1980, 0, 1).getTime()],
        [new Date(2150, 0, 1).getTime(), new Date(2099, 11, 31, 23, 59, 58).getTime()],
        [inRange, inRange],
    ];
    for (const [given, kept] of cases) assert.equal(zipTime(given), kept, new Date(given).toString());
    assert.ok(Math.abs(zipTime(undefined) - Date.now()) < 60000);

    const zip = new Uint8Array(await (await makeZip(cases.map(([time], index) =>
        ({ parts: [`F${index}.txt`], blob: new Blob(['x']), modified: time })))).arrayBuffer());
    // The first local header's date: the year since 1980 in its top 7 bits.
    const date = zip[12] | (zip[13] << 8);
    assert.deepEqual([(date >> 9) + 1980, (date >> 5) & 15, date & 31], [1980, 1, 1]);
    assert.equal(Object.keys(unzipSync(zip)).length, cases.length);
});

test('a dropped zip unpacks within its bounds, and one past them is refused, not unpacked', async () => {
    const files = unpack(zipSync({ 'A/ONE.LST': strToU8('one'), 'TWO.LST': strToU8('two'), 'A/': new Uint8Array(0) }));
    assert.deepEqual(await Promise.all(files.map(async ({ path, blob }) => [path, await blob.text()])),
        [['A/ONE.LST', 'one'], ['TWO.LST', 'two']]);

    const zeros = zipSync({ 'ZEROS.DAT': new Uint8Array(2 << 20) });
    // The same zip with a header that gives its size as 1 byte: what it unpacks to is counted.
    const lying = zeros.slice();
    lying.set([1, 0, 0, 0], 22);
    const many = zipSync(Object.fromEntries(Array.from({ length: 11 }, (_, index) => [`F${index}`, new Uint8Array(1)])));
    const small = { bytes: 1 << 20, entries: 10 };
    for (const [what, zip] of [['size given', zeros], ['size unpacked', lying], ['files', many]]) {
        assert.throws(() => unpack(zip, { ...small }), ZipRefused, what);
    }
    assert.throws(() => unpack(zeros.subarray(0, 60)), ZipRefused, 'cut short');
    assert.deepEqual(limits, { depth: 3, bytes: 256 << 20, entries: 10000 });
});

test('a disk\'s tree gives each entry one row, whatever the names and the folder indexes', () => {
    const folder = (name, at) => ({ name, folder: at, isFolder: true });
    const file = (name, at) => ({ name, folder: at, isFolder: false });
    const entries = [
        folder('', -1), // 0: a MyDOS folder named with blanks
        file('A.LST', 0),
        folder('', 0), // 2: in it, another
        file('B.LST', 2),
        folder('SAME', -1), // 4
        folder('SAME', -1), // 5: a second folder of the same path
        file('C.LST', 5),
        file('D.LST', 4),
        folder('LOOP', 9), // 8: two folders in each other
        folder('LOOP2', 8), // 9
        file('E.LST', 9),
        file('F.LST', 99), // a folder index that names no entry
        file('G.LST', 1), // one that names a file
    ];
    const order = treeOrder(entries);
    assert.deepEqual(order.map(({ parts, depth }) => [parts.join('/'), depth]), [
        ['', 0], ['/A.LST', 1], ['/', 1], ['//B.LST', 2],
        ['SAME', 0], ['SAME/D.LST', 1], ['SAME', 0], ['SAME/C.LST', 1],
        ['F.LST', 0], ['G.LST', 0],
        ['LOOP', 0], ['LOOP/LOOP2', 1], ['LOOP/LOOP2/E.LST', 2],
    ]);
    // 2,000 folders, each in the one before it, and no stack to overflow.
    const deep = Array.from({ length: 2000 }, (_, index) => folder('', index - 1));
    assert.deepEqual(treeOrder(deep).map(({ depth }) => depth), deep.map((_, index) => index));
});
