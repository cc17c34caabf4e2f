// The WebAssembly modules under Node: none imports anything, both conversion modules convert as the
// native program does, and atari.js runs the Atari formats' module: its schema, which the page reads
// every field of, names, kinds, listings, traps.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { deflateSync } from 'fflate';
import { loadAtari } from '../page/atari.js';
import { listBasic, readWhole, report } from '../page/atari-files.js';
import { namePlace, takeNames, zipPaths } from '../page/atari-names.js';
import { makeDisk } from '../page/atari-disks.js';
import { toAtascii } from '../page/atari-text.js';
import { allBytes, nativeConversion, randomBytes, readModule } from './environment.js';

async function instantiate(name) {
    const module = new WebAssembly.Module(readModule(name));
    assert.deepEqual(WebAssembly.Module.imports(module), [], `${name} imports nothing`);
    return (await WebAssembly.instantiate(module, {})).exports;
}

function convertWith(exports, bytes, offset) {
    const block = exports.harlune_alloc(bytes.length + offset);
    assert.notEqual(block, 0);
    new Uint8Array(exports.memory.buffer, block + offset, bytes.length).set(bytes);
    exports.harlune_convert(block + offset, bytes.length);
    const converted = new Uint8Array(exports.memory.buffer, block + offset, bytes.length).slice();
    exports.harlune_free(block);
    return converted;
}

test('the Atari formats\' module imports nothing and carries no conversion; the conversion modules carry no reader', async () => {
    const atari = await instantiate('atari');
    assert.equal(typeof atari.harlune_report, 'function');
    assert.equal(atari.harlune_convert, undefined);
    for (const name of ['simd', 'scalar']) assert.equal((await instantiate(name)).harlune_report, undefined);
});

test('a disk\'s name drawn in ATASCII graphics and inverse video comes out as one field, in the Unicode form', async () => {
    const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
    const image = new Uint8Array(16 + 720 * 128);
    image.set([0x96, 0x02, 0x80, 0x16, 0x80, 0x00]);
    const sector = (n) => 16 + (n - 1) * 128;
    image[sector(360)] = 2;
    // A banner's line, of no sector, with ATASCII's end of line, tab, a graphics character, an
    // inverse blank, the spade, the clear-screen arrow and INSERT; then a file of 3 bytes.
    image.set([0x62, 0, 0, 0, 0, 0x9b, 0x09, 0x0a, 0xa0, 0x7b, 0x7d, 0xff, 0x20, 0x41, 0x20, 0x20], sector(361));
    image.set([0x42, 1, 0, 4, 0, ...Buffer.from('FILE    TXT', 'latin1')], sector(361) + 16);
    image.set([1 << 2, 0, 3], sector(4) + 125);
    const [disk, ...files] = await report(atari, 'BANNER.ATR', image);
    assert.equal(disk.image.error, 'none');
    assert.deepEqual(files.map((file) => [file.name, file.bytes.length, file.damage]),
        [['{EOL}\u2597\u25e3{INV} {/INV}\u2660{CLEAR}{INSERT}.A', 0, ''], ['FILE.TXT', 3, '']]);
});

// A stand-in for the formats' module whose reader traps, as the real one does when it runs out of
// memory: the page's own message, and a new instance for the next file. The reader counts its
// calls in the memory's first byte and traps on the first only, so that an instance kept for the
// next file would answer it with 0, which the page reports otherwise.
const trappingModule = Uint8Array.of(
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    // types: (i32) -> i32, (i32) -> (), (i32, i32) -> i32, () -> i32
    0x01, 0x14, 0x04, 0x60, 0x01, 0x7f, 0x01, 0x7f, 0x60, 0x01, 0x7f, 0x00, 0x60, 0x02, 0x7f, 0x7f, 0x01, 0x7f,
    0x60, 0x00, 0x01, 0x7f,
    0x03, 0x05, 0x04, 0x00, 0x01, 0x02, 0x03,
    0x05, 0x03, 0x01, 0x00, 0x01,
    0x07, 0x4b, 0x05,
    0x06, ...Buffer.from('memory'), 0x02, 0x00,
    0x0d, ...Buffer.from('harlune_alloc'), 0x00, 0x00,
    0x0c, ...Buffer.from('harlune_free'), 0x00, 0x01,
    0x0e, ...Buffer.from('harlune_report'), 0x00, 0x02,
    0x0e, ...Buffer.from('harlune_schema'), 0x00, 0x03,
    // alloc gives 1024; free does nothing; the reader adds 1 to byte 0, traps if it is then 1,
    // and else gives 0; the schema is the empty block of zeros at 2048.
    0x0a, 0x2e, 0x04,
    0x05, 0x00, 0x41, 0x80, 0x08, 0x0b,
    0x02, 0x00, 0x0b,
    0x1d, 0x00, 0x41, 0x00, 0x41, 0x00, 0x2d, 0x00, 0x00, 0x41, 0x01, 0x6a, 0x3a, 0x00, 0x00,
    0x41, 0x00, 0x2d, 0x00, 0x00, 0x41, 0x01, 0x46, 0x04, 0x40, 0x00, 0x0b, 0x41, 0x00, 0x0b,
    0x05, 0x00, 0x41, 0x80, 0x10, 0x0b,
);

test('a trap in the formats\' module is the page\'s own message, and the next file gets a new instance', async () => {
    const atari = await loadAtari(Buffer.from(deflateSync(trappingModule)).toString('base64'));
    for (let file = 0; file < 2; ++file) {
        await assert.rejects(report(atari, 'DISK.ATR', Uint8Array.of(1, 2, 3)), (error) => {
            assert.match(error.message, /^The page's reader ran out of memory or met a fault\./);
            return true;
        });
    }
});

const random = randomBytes(1 << 20);
const expectedRandom = nativeConversion(random);
const expectedAll = nativeConversion(allBytes);

for (const [name, path] of [['simd', 'simd128'], ['scalar', 'swar']]) {
    test(`the ${name} module converts with ${path}, as the native program does`, async () => {
        const exports = await instantiate(name);
        const start = exports.harlune_path();
        const bytes = new Uint8Array(exports.memory.buffer, start, path.length + 1);
        assert.equal(Buffer.from(bytes).toString('latin1'), `${path}\0`);

        assert.equal(expectedAll.length, 256);
        assert.equal(expectedAll[155], 10);
        assert.deepEqual(Buffer.from(convertWith(exports, allBytes, 0)), expectedAll);

        // Odd offsets and lengths, so that each of the path's steps, whole vectors, words and
        // the bytes left over, meets unaligned data.
        for (const [offset, length] of [[1, 1 << 20], [3, (1 << 20) - 3], [7, 1001], [15, 63], [31, 0]]) {
            const part = random.subarray(offset, offset + length);
            const converted = Buffer.from(convertWith(exports, part, offset));
            assert.equal(converted.length, part.length);
            assert.ok(converted.equals(expectedRandom.subarray(offset, offset + length)), `offset ${offset}, ${length} bytes`);
        }
    });
}

// Every value that the page reads out of a record, and which it would read as undefined or NaN
// where its field were missing or moved: the page's side of the schema.
function expectEveryField(value, path) {
    assert.notEqual(value, undefined, path);
    assert.ok(!Number.isNaN(value), path);
    if (value && typeof value === 'object' && !ArrayBuffer.isView(value)) {
        for (const [key, inner] of Object.entries(value)) if (!['image', 'zip', 'listing'].includes(key)) expectEveryField(inner, `${path}.${key}`);
    }
}

// 10 END, SAVEd: the header's seven words, the name table's 0, the line, the direct-mode line.
const saved = Uint8Array.from([0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 7, 1, 13, 1, 0, 10, 0, 6, 6, 21, 22, 0, 128, 6, 6, 21, 22]);

// A zip of one stored file, A.TXT of "A", laid out here: its local header, data, directory, end.
function zipOfOne() {
    const name = [...Buffer.from('A.TXT')];
    // Its date 1980-01-01, the CRC-32 of "A" (D3D99E8B), its sizes and its name's.
    const sizes = [0x21, 0, 0x8b, 0x9e, 0xd9, 0xd3, 1, 0, 0, 0, 1, 0, 0, 0, 5, 0];
    const local = [0x50, 0x4b, 0x03, 0x04, 20, 0, 0, 0, 0, 0, 0, 0, ...sizes, 0, 0, ...name, 65];
    const central = [0x50, 0x4b, 0x01, 0x02, 20, 3, 20, 0, 0, 0, 0, 0, 0, 0, ...sizes, ...new Array(16).fill(0), ...name];
    const end = [0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 1, 0, 1, 0, central.length, 0, 0, 0, local.length, 0, 0, 0, 0, 0];
    return Uint8Array.from([...local, ...central, ...end]);
}

test('the page reads every field of every record that the module gives, by the module\'s own schema', async () => {
    const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
    assert.deepEqual(atari.schema.records.get('row').slice(0, 4), ['type', 'parent', 'depth', 'name']);
    const { image } = await makeDisk(atari, [{ name: 'END.BAS', bytes: saved }, { name: 'A.TXT', bytes: Uint8Array.of(65, 155) }]);
    const rows = await report(atari, 'MADE.ATR', image);
    for (const [i, row] of rows.entries()) expectEveryField(row, `row ${i}`);
    expectEveryField(rows[0].image, 'image');
    expectEveryField(rows[1].listing, 'listing');
    assert.deepEqual(rows.map((row) => [row.type, row.name, row.kind]), [['image', 'MADE.ATR', ''], ['file', 'END.BAS', 'saved'], ['file', 'A.TXT', 'text']]);
    assert.deepEqual([rows[0].image.fileSystem, rows[0].image.density, rows[0].image.cannotAdd], ['dos2_compatible', 'single density', '']);
    expectEveryField(await listBasic(atari, saved, 'turbo'), 'listBasic');
    expectEveryField(await toAtascii(atari, new TextEncoder().encode('{CLEAR}\n'), 'unicode'), 'toAtascii');
    expectEveryField(await takeNames(atari, namePlace(), [{ name: 'A.TXT' }]), 'takeNames');
    expectEveryField(await zipPaths(atari, [{ folders: ['X'], name: 'A.TXT' }]), 'zipPaths');
    const zip = await report(atari, 'ONE.ZIP', zipOfOne());
    expectEveryField(zip[0].zip, 'zip');
    assert.deepEqual(zip.map((row) => [row.type, row.name, row.damage, [...row.bytes]]), [['zip', 'ONE.ZIP', '', [...zipOfOne()]], ['file', 'A.TXT', '', [65]]]);
    assert.equal(await readWhole(atari, 'ONE.ZIP', Uint8Array.of(0x50, 0x4b)), true);
    assert.equal(await readWhole(atari, 'A.TXT', Uint8Array.of(65)), false);
});

// Names are taken in the module's place; a trap drops it, and the next take makes it again of the
// names taken before, so that no download takes a name twice.
test('one place gives each name once, ignoring case, and keeps them when a new instance runs', async () => {
    const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
    const place = namePlace();
    const names = (wanted) => takeNames(atari, place, wanted.map((name) => ({ name })));
    assert.deepEqual(await names(['MC.LST', 'MC.LST', 'mc.lst', 'MC', 'README']), ['MC.LST', 'MC (2).LST', 'mc (3).lst', 'MC', 'README']);
    atari.instance = undefined;
    assert.deepEqual(await names(['mc.LST', 'readme']), ['mc (4).LST', 'readme (2)']);
    assert.deepEqual(await takeNames(atari, place, [{ name: 'readme.txt', form: 'atascii' }, { name: 'Read Me.md', form: 'atascii' }]),
        ['README.LST', 'README1.LST']);
});

test('the Atari formats\' module tells each file\'s kind, and lists a SAVEd program as the dialect asked for', async () => {
    const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
    const bytes = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));
    const kindOf = async (file) => {
        const [{ kind, detail }] = await report(atari, 'FILE', file);
        return { kind, detail };
    };
    const big = new Uint8Array(1 << 20);
    big.set(bytes('10 PRINT\x9b'.repeat(8000)));
    for (const [name, file, kind, detail] of [
        ['SAVEd BASIC', saved, 'saved', 'Atari BASIC'],
        ['a binary load file', Uint8Array.from([0xff, 0xff, 0x00, 0x20, 0x01, 0x20, 0xa9, 0x00]), 'binary', 'binary load file'],
        ['ATASCII', bytes('10 PRINT\x9b20 END\x9b'), 'text', 'ATASCII text'],
        ['ATASCII, then zeros past the first 64 KiB', big, 'text', 'ATASCII text'],
        ['UTF-8, whose Û is C3 9B', new TextEncoder().encode('MÛLLER\n'), 'pc', 'UTF-8 text'],
        ['CR LF', bytes('A\r\nB\r\n'), 'pc', 'CR LF line ends'],
        ['zeros', new Uint8Array(1024), 'data', 'neither text nor a program'],
    ]) assert.deepEqual(await kindOf(file), { kind, detail }, name);

    const decided = await listBasic(atari, saved);
    assert.equal(decided.dialect, 'atari');
    assert.deepEqual(decided.allowed, ['atari', 'turbo']);
    assert.match(decided.reason, /^Every keyword in it is both Atari BASIC's and Turbo-BASIC XL's/);
    assert.deepEqual([...decided.listing], [...bytes('10 END \x9b')]);
    assert.deepEqual(decided.problems, []);
    const asked = await listBasic(atari, saved, 'turbo');
    assert.equal(asked.dialect, 'turbo');
    assert.match(asked.reason, /^As asked: every keyword/);

    // BASIC A+ keeps SAVE as token 29 in the direct-mode line: not listed unless asked for, as either.
    const aPlus = saved.slice();
    aPlus[25] = 29;
    aPlus[26] = 15;
    const told = await listBasic(atari, aPlus);
    assert.deepEqual([told.dialect, told.allowed, told.listing.length], ['decide', ['atari', 'turbo'], 0]);
    assert.match(told.reason, /BASIC A\+/);
    assert.deepEqual(await kindOf(aPlus), { kind: 'saved', detail: 'BASIC A+, not listed' });
    await assert.rejects(listBasic(atari, saved, 'basic_xl'), /has no BasicDialect basic_xl/);
});

// The hex constant's value is kept as a floating-point number; one of more than five digits is no
// whole number from 0 to 65535, so LIST prints it in decimal after the $, as the native lister does
// (basic_listing_test). The module's longs are of 32 bits, where 4294967296 would wrap to $00.
test('the Atari formats\' module lists a Turbo-BASIC XL hex constant of more than five digits as the native lister does', async () => {
    const atari = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
    // 10 PRINT $4294967296: the header, the name table's 0, the line (PRINT, hex 4294967296 as
    // 42 94 96 72 96 times 100^4, end of line), and the direct-mode line.
    const saved = Uint8Array.from([0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 14, 1, 20, 1, 0,
        10, 0, 13, 13, 32, 13, 0x44, 0x42, 0x94, 0x96, 0x72, 0x96, 22,
        0, 128, 6, 6, 21, 22]);
    const listed = await listBasic(atari, saved);
    assert.equal(Buffer.from(listed.listing).toString('latin1'), '10 PRINT $4294967296\x9b');
    assert.deepEqual(listed.problems, [{ line: 10, text: 'a hex constant is not a whole number from 0 to 65535' }]);
});
