// The page's zips under Node: the library's paths in a zip, which lead nowhere out of it, and dates
// out of its range.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { test } from 'node:test';
import { deflateSync, unzipSync } from 'fflate';
import { loadAtari } from '../page/atari.js';
import { zipPaths } from '../page/atari-names.js';
import { makeZip, zipTime } from '../page/zips.js';
import { output, readModule } from './environment.js';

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
    const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
    const paths = await zipPaths(atari, cases.map(([parts]) => ({ folders: parts.slice(0, -1), name: parts.at(-1) })));
    const files = paths.map((path, index) => ({ path, blob: new Blob([`file ${index}`]), modified: Date.UTC(2001, 0, 1) }));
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
        ({ path: `F${index}.txt`, blob: new Blob(['x']), modified: time })))).arrayBuffer());
    // The first local header's date: the year since 1980 in its top 7 bits.
    const date = zip[12] | (zip[13] << 8);
    assert.deepEqual([(date >> 9) + 1980, (date >> 5) & 15, date & 31], [1980, 1, 1]);
    assert.equal(Object.keys(unzipSync(zip)).length, cases.length);
});
