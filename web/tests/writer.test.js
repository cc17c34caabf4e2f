// The disk writer through the Atari formats' module, as the page runs it: its images, read back by
// the library's reader and by a DOS 2 reader of the test's own, hold exactly the files given.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { deflateSync } from 'fflate';
import { loadAtari } from '../page/atari.js';
import { addFiles, dosNames, makeDisk } from '../page/atari-disks.js';
import { readDiskImage } from '../page/atari-files.js';
import { randomBytes, readModule } from './environment.js';

const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));

// The sectors of an .ATR or .XFD image: 128 bytes each, or 256 but for the first three, which
// take 128 bytes each in an ATR image and a whole sector's room in an XFD, whose size alone tells.
function sectorsOf(image) {
    const atr = image[0] === 0x96 && image[1] === 0x02;
    const data = atr ? image.subarray(16) : image;
    const size = atr ? image[4] | (image[5] << 8) : [720 * 128, 1040 * 128].includes(image.length) ? 128 : 256;
    const boot = atr ? 128 : size;
    const count = (data.length - 3 * boot) / size + 3;
    const sector = (n) => (n <= 3 ? data.subarray((n - 1) * boot, (n - 1) * boot + 128) : data.subarray(3 * boot + (n - 4) * size, 3 * boot + (n - 3) * size));
    return { size, count, sector };
}

// A DOS 2 disk's files, read as the format's descriptions alone tell: the directory's 64 entries of
// 16 bytes in sectors 361-368 (flags, sector count, first sector, name, extension), each file's
// sectors ending with its number and the next sector's (6 and 10 bits) and the count of bytes
// used; and its VTOC's map, a bit a sector from sector 0 at byte 10 of sector 360, 1 when free,
// with DOS 2.5's sectors from 720 on in sector 1024 from its byte 84, and its free count at byte
// 122. The VTOC must map and count as free exactly the sectors that no file's chain holds.
function readDos2(image) {
    const { size, count, sector } = sectorsOf(image);
    const held = new Set([1, 2, 3, 360, 361, 362, 363, 364, 365, 366, 367, 368]);
    const files = [];
    for (let i = 0; i < 64; ++i) {
        const entry = sector(361 + (i >> 3)).subarray((i & 7) * 16, (i & 7) * 16 + 16);
        if (entry[0] === 0) break;
        if (entry[0] & 0x80) continue;
        const part = (from, to) => Buffer.from(entry.subarray(from, to)).toString('latin1').trimEnd();
        const name = part(5, 13) + (part(13, 16) ? `.${part(13, 16)}` : '');
        const chain = [];
        const chunks = [];
        for (let n = entry[3] | (entry[4] << 8); n !== 0;) {
            assert.ok(n > 3 && n <= count && !held.has(n), `${name}: sector ${n} is free to hold`);
            held.add(n);
            chain.push(n);
            const bytes = sector(n);
            assert.equal(bytes[size - 3] >> 2, i, `${name}: sector ${n}'s file number`);
            chunks.push(bytes.subarray(0, bytes[size - 1]));
            n = ((bytes[size - 3] & 3) << 8) | bytes[size - 2];
        }
        assert.equal(chain.length, entry[1] | (entry[2] << 8), `${name}: the entry's count of sectors`);
        files.push({ name, flags: entry[0], chain, bytes: Buffer.concat(chunks) });
    }
    const vtoc = sector(360);
    const enhanced = count === 1040;
    const total = vtoc[1] | (vtoc[2] << 8);
    const last = enhanced ? 1023 : total === 708 ? 720 : 719;
    const isFree = (n) => (enhanced && n >= 720 ? sector(1024)[84 + ((n - 720) >> 3)] : vtoc[10 + (n >> 3)]) & (0x80 >> (n & 7));
    let free = 0;
    for (let n = 0; n <= last; ++n) {
        const forFiles = n > 3 && (n < 360 || n > 368) && !(enhanced && n === 720);
        assert.equal(Boolean(isFree(n)), forFiles && !held.has(n), `the VTOC's bit for sector ${n}`);
        if (isFree(n)) ++free;
    }
    assert.equal(vtoc[0], 2);
    assert.equal(total, { 128: enhanced ? 1010 : 707, 256: 708 }[size]);
    const counted = (vtoc[3] | (vtoc[4] << 8)) + (enhanced ? sector(1024)[122] | (sector(1024)[123] << 8) : 0);
    assert.equal(counted, free, 'the VTOC\'s free count');
    return { files, held, sector, count };
}

const text = (string) => new TextEncoder().encode(string);
const sample = [
    { name: 'EMPTY.TXT', bytes: new Uint8Array(0) },
    { name: 'HELLO.BAS', bytes: randomBytes(4000, 1) },
    { name: 'EDGE.DAT', bytes: randomBytes(125, 2) },
    { name: 'README', bytes: randomBytes(254, 3) },
    { name: 'LARGE.DAT', bytes: randomBytes(100000, 4) },
];

function expectFiles(found, files) {
    assert.deepEqual(found.map(({ name }) => name).sort(), files.map(({ name }) => name).sort());
    for (const file of files) {
        const entry = found.find(({ name }) => name === file.name);
        assert.ok(Buffer.from(entry.bytes).equals(Buffer.from(file.bytes)), file.name);
    }
}

for (const [format, sizes, files] of [
    ['dos2', { atr: 16 + 720 * 128, xfd: 720 * 128 }, sample.slice(0, 4)],
    ['dos25', { atr: 16 + 1040 * 128, xfd: 1040 * 128 }, sample],
    ['mydos', { atr: 16 + 384 + 717 * 256, xfd: 720 * 256 }, sample],
]) {
    for (const container of ['atr', 'xfd']) {
        test(`a ${format} disk as ${container} holds its files, as both readers find them, and takes more`, async () => {
            const made = await makeDisk(atari, files, { format, container });
            assert.equal(made.error, '');
            assert.equal(made.image.length, sizes[container]);
            const own = readDos2(made.image);
            expectFiles(own.files, files);
            const read = await readDiskImage(atari, made.image);
            assert.equal(read.error, '');
            assert.ok(read.entries.every(({ damage }) => damage === ''));
            expectFiles(read.entries, files);
            if (format === 'dos25') {
                const large = own.files.find(({ name }) => name === 'LARGE.DAT');
                assert.ok(Math.max(...large.chain) > 720 && !large.chain.includes(720));
                assert.equal(large.flags, 0x03);
            } else {
                assert.ok(own.files.every(({ flags }) => flags === 0x42));
            }

            const more = [{ name: 'MORE.TXT', bytes: randomBytes(3000, 5) }, { name: 'NOTE', bytes: text('NOTE') }];
            const added = await addFiles(atari, made.image, more);
            assert.equal(added.error, '');
            const after = readDos2(added.image);
            expectFiles(after.files, [...files, ...more]);
            expectFiles((await readDiskImage(atari, added.image)).entries, [...files, ...more]);
            // Only the new files' sectors, the directory and the VTOCs differ.
            const newSectors = new Set(after.files.filter(({ name }) => more.some((file) => file.name === name)).flatMap(({ chain }) => chain));
            const before = sectorsOf(made.image);
            for (let n = 1; n <= after.count; ++n) {
                if (newSectors.has(n) || (n >= 360 && n <= 368) || n === 1024) continue;
                assert.ok(Buffer.from(after.sector(n)).equals(Buffer.from(before.sector(n))), `sector ${n} is as it was`);
            }
        });
    }
}

test('text files go onto the disk in ATASCII, with their problems named', async () => {
    const made = await makeDisk(atari, [{ name: 'HELLO.LST', bytes: text('10 PRINT "HI"\n20 END\n'), text: 'plain' }]);
    assert.equal(made.error, '');
    assert.deepEqual(made.problems, []);
    assert.deepEqual([...readDos2(made.image).files[0].bytes], [...text('10 PRINT "HI"'), 155, ...text('20 END'), 155]);
});

test('DOS names are proposed for every wanted name, unique among the others and the disk\'s', async () => {
    assert.deepEqual(await dosNames(atari, ['game.bas', 'Game.bas', 'my\tgame.lst', '1942.bas', 'folder/notes.text', ''], ['GAME1.BAS']),
        ['GAME.BAS', 'GAME2.BAS', 'MYGAME.LST', 'F1942.BAS', 'NOTES.TEX', 'FILE']);
});

test('what does not fit is refused with what to do, and no image', async () => {
    const tooLarge = await makeDisk(atari, [{ name: 'BIG.DAT', bytes: new Uint8Array(707 * 125 + 1) }]);
    assert.equal(tooLarge.error, 'The files take 708 sectors, and a DOS 2.0S disk has 707 free: make a DOS 2.5 or MyDOS disk, which hold more, or put some files on a second disk.');
    assert.equal(tooLarge.image.length, 0);
    const many = Array.from({ length: 65 }, (_, i) => ({ name: `F${i}`, bytes: new Uint8Array(1) }));
    assert.match((await makeDisk(atari, many, { format: 'mydos' })).error, /^65 files are more than the 64/);
    const notADisk = await addFiles(atari, new Uint8Array(1000), sample.slice(0, 1));
    assert.match(notADisk.error, /^This image cannot be read/);
    assert.equal(notADisk.image.length, 0);
});
