// The agreement of the two front ends: over every real disk beside the source tree and every
// sample disk, the page's formats' module (under Node) and the native harlune-atari, built from
// the same library, give the same entries, the same bytes, the same kinds, and for each SAVEd
// program the same listing in the same dialect.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { deflateSync } from 'fflate';
import { loadAtari } from '../page/atari.js';
import { kindOf, listBasic, readDiskImage } from '../page/atari-files.js';
import { treeOrder } from '../page/images.js';
import { readModule, sampleWriter } from './environment.js';

const program = process.env.HARLUNE_NATIVE_ATARI_PROGRAM;
const corpus = join(import.meta.dirname, '../../../shared/corpus/disks');

// The program's run: its output as bytes, its messages, its status.
function atari(args, input) {
    const ran = spawnSync(program, args, { input, maxBuffer: 1 << 28 });
    assert.equal(ran.error, undefined, `${program} ${args.join(' ')} did not run`);
    return { out: ran.stdout, err: ran.stderr.toString(), status: ran.status };
}

// What the module makes of an image: each entry's path (its folders' names and its own, as the
// Unicode form spells them), whether it is a folder, its bytes, its kind, and for a SAVEd program
// its listing and dialect.
async function byModule(module, bytes) {
    const disk = await readDiskImage(module, bytes);
    const entries = [];
    for (const { entry, parts } of treeOrder(disk.entries)) {
        const found = { path: parts.join('/'), folder: entry.isFolder, bytes: entry.bytes, damage: entry.damage };
        if (!entry.isFolder) {
            found.kind = (await kindOf(module, entry.bytes)).kind;
            if (found.kind === 'saved') {
                const { dialect, listing } = await listBasic(module, entry.bytes);
                found.listed = { dialect, listing };
            }
        }
        entries.push(found);
    }
    return { error: disk.error, entries };
}

// The same, from the program: ls --json for the entries and kinds, cat for each file's bytes,
// list for each SAVEd program's listing and its dialect.
function byProgram(image) {
    const listed = atari(['ls', '--json', image]);
    const [top, ...rows] = listed.out.toString().trim().split('\n').map((line) => JSON.parse(line));
    const entries = rows.map((row) => {
        const found = { path: row.path, folder: row.type === 'folder', damage: row.damage };
        if (!found.folder) {
            found.bytes = atari(['cat', image, row.path]).out;
            found.kind = row.kind;
            if (found.kind === 'saved') {
                const { out, err } = atari(['list'], found.bytes);
                const said = /^harlune-atari: standard input: ([^:]*): /.exec(err);
                found.listed = { dialect: said && said[1] !== 'not listed' ? said[1] : '', listing: out };
            }
        }
        return found;
    });
    return { error: top.error, entries };
}

// Paths may repeat on a disk (two entries of one name): the program's cat gives the first.
function firstOfEach(entries) {
    const first = new Map();
    for (const entry of entries) if (!first.has(entry.path)) first.set(entry.path, entry);
    return first;
}

function images() {
    const samples = mkdtempSync(join(tmpdir(), 'harlune-cli-agreement-'));
    const made = spawnSync(sampleWriter, [samples]);
    assert.equal(made.status, 0, 'write-samples ran');
    const found = readdirSync(join(samples, 'disks')).filter((name) => /\.(atr|xfd|dcm)$/.test(name))
        .map((name) => join(samples, 'disks', name));
    if (existsSync(corpus)) {
        found.push(...readdirSync(corpus).filter((name) => !name.endsWith('.md')).map((name) => join(corpus, name)));
    }
    return { samples, found };
}

test('the page\'s module and harlune-atari give the same entries, bytes, kinds and listings', async (context) => {
    assert.ok(program && existsSync(program), `HARLUNE_NATIVE_ATARI_PROGRAM names no program (${program})`);
    if (!existsSync(corpus)) context.diagnostic(`no real disks at ${corpus}: the sample disks alone`);
    const module = await loadAtari(Buffer.from(deflateSync(readModule('atari'))).toString('base64'));
    const { samples, found } = images();
    let files = 0;
    let listings = 0;
    try {
        for (const image of found) {
            const bytes = readFileSync(image);
            const expected = await byModule(module, bytes);
            const got = byProgram(image);
            assert.equal(got.error, expected.error, image);
            assert.deepEqual(got.entries.map(({ path, folder, kind, damage }) => ({ path, folder, kind, damage })),
                expected.entries.map(({ path, folder, kind, damage }) => ({ path, folder, kind, damage })), image);
            const first = firstOfEach(expected.entries);
            for (const entry of got.entries.filter((each) => !each.folder)) {
                const wanted = first.get(entry.path);
                assert.ok(Buffer.from(wanted.bytes).equals(entry.bytes), `${image}: ${entry.path}: the same bytes`);
                assert.deepEqual(entry.listed && { dialect: entry.listed.dialect, listing: [...entry.listed.listing] },
                    wanted.listed && { dialect: wanted.listed.dialect, listing: [...wanted.listed.listing] },
                    `${image}: ${entry.path}: the same listing`);
                files += 1;
                listings += entry.listed?.listing.length ? 1 : 0;
            }
        }
    } finally {
        rmSync(samples, { recursive: true, force: true });
    }
    assert.ok(found.length >= 15, `${found.length} images`);
    assert.ok(files >= 50, `${files} files compared`);
    assert.ok(listings >= 3, `${listings} listings compared`);
});
