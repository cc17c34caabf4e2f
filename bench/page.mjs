// The page's benchmark (not a test): conversion speed of each WebAssembly module in Chromium
// beside the native program's in the same run; one 1 MiB file from being picked to its download
// being ready, beside a floor page that only reads the file and links it; many small files and
// 400 disk images dropped at once, to the status that follows the last row; big drops of disks
// that the library's writer made here (427 as the census had, and 4,000 of 64 files each), to the
// last row, each keystroke of a search in them, and the page's script heap; the page's size and
// its time to be ready. Prints the range over the runs.
//
//   node bench/page.mjs [RUNS] [--vs PAGE]
//
// With --vs, the drops are made in PAGE too (another build's harlune.html), in turn with this one
// in each round, and their times given side by side as ratios; the drop of 4,000 disks is left
// out there, since a page that draws every row of it takes minutes.
// after `cmake --workflow --preset release` and `cmake --workflow --preset web`, and, for the
// native paths in memory, `cmake --build --preset bench`.
import { execFileSync } from 'node:child_process';
import { closeSync, existsSync, mkdtempSync, openSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { deflateRawSync } from 'node:zlib';
import { makeDisk } from '../web/page/atari-disks.js';
import { loadAtari } from '../web/page/atari.js';
import { launch, openPage } from '../web/tests/browsers.js';

const runs = Number(process.argv[2] ?? 5);
const before = process.argv[3] === '--vs' ? process.argv[4] : undefined;
const root = new URL('../', import.meta.url).pathname;
const page = join(root, 'build/web/harlune.html');
const native = join(root, 'build/release/harlune');
const sampleWriter = join(root, 'build/release/atari/tests/write-samples');
const modules = ['simd', 'scalar'].map((name) => [name, readFileSync(join(root, `build/web/web/harlune-${name}.wasm`)).toString('base64')]);
const scratch = mkdtempSync(join(tmpdir(), 'harlune-bench-'));
const mib = 1 << 20;
const random = (size) => Uint8Array.from({ length: size }, () => Math.floor(Math.random() * 256));

// MiB/s of the native program over a file in the page cache, into /dev/null.
const bigFile = join(scratch, 'big.dat');
writeFileSync(bigFile, Buffer.concat(Array.from({ length: 64 }, () => random(mib))));
function nativeSpeed() {
    const input = openSync(bigFile, 'r');
    const start = process.hrtime.bigint();
    execFileSync(native, { stdio: [input, 'ignore', 'inherit'] });
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    closeSync(input);
    return 64 / seconds;
}

// MiB/s of the native paths over 1 MiB of random bytes in memory, from the conversion benchmark
// (the bench preset), if it was built.
const convertBench = join(root, 'build/bench/bench/convert_bench');
function nativePathSpeeds() {
    if (!existsSync(convertBench)) return {};
    const report = JSON.parse(execFileSync(convertBench, [
        '--benchmark_filter=^convert/[a-z0-9]+/random/1048576$', '--benchmark_format=json'], { maxBuffer: 1 << 24 }));
    return Object.fromEntries(report.benchmarks.map((b) => [b.name.split('/')[1], b.bytes_per_second / (1 << 20)]));
}

// MiB/s of one module in the page's browser: 1 MiB of random bytes in memory, as the conversion
// benchmark has, converted 256 times.
function moduleSpeed(base64) {
    return (async () => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const { instance } = await WebAssembly.instantiate(bytes, {});
        const { memory, harlune_alloc: alloc, harlune_convert: convert } = instance.exports;
        const size = 1 << 20;
        const block = alloc(size);
        const view = new Uint8Array(memory.buffer, block, size);
        for (let i = 0; i < size; ++i) view[i] = Math.floor(Math.random() * 256);
        for (let round = 0; round < 16; ++round) convert(block, size);
        const start = performance.now();
        for (let round = 0; round < 256; ++round) convert(block, size);
        return 256 / ((performance.now() - start) / 1000);
    })();
}

// 1 MiB of Atari text, which the page converts unasked: letters, digits and punctuation, plain or
// inverse, in lines of 40 ended by 155.
const atariText = (size) => random(size).map((byte, at) => (at % 40 === 39 ? 155 : 32 + (byte % 93) + (byte & 0x80)));
const oneMib = join(scratch, 'ONE.LST');
writeFileSync(oneMib, atariText(mib));
// Milliseconds from the input's change event to the download link being there.
function watchPick() {
    window.addEventListener('change', () => {
        window.picked = performance.now();
        new MutationObserver((_, observer) => {
            if (document.querySelector('li[data-state="converted"] a[download]')) {
                window.ready = performance.now() - window.picked;
                observer.disconnect();
            }
        }).observe(document.documentElement, { subtree: true, childList: true, attributes: true });
    }, { capture: true });
    new MutationObserver((_, observer) => {
        if (document.documentElement.dataset.ready) {
            window.started = performance.now();
            observer.disconnect();
        }
    }).observe(document, { subtree: true, attributes: true, childList: true });
}

// The browser's floor for a pick: a page that reads the picked file whole and links a Blob of it,
// marked as the page marks a converted file.
const floorPage = join(scratch, 'floor.html');
writeFileSync(floorPage, `<!doctype html><meta charset="utf-8"><title>floor</title>
<input id="pick" type="file"><ul id="files"></ul><script>
document.documentElement.dataset.ready = 'true';
document.getElementById('pick').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    const bytes = await file.arrayBuffer();
    const li = document.createElement('li');
    li.dataset.state = 'converted';
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    a.download = file.name + '.txt';
    a.textContent = 'Download ' + a.download;
    li.append(a);
    document.getElementById('files').append(li);
});
</script>`);

// Milliseconds from a drop of files, made in the page, to the status that the page writes after
// the last row: count small listings, or count copies of the sample image (kind 'image').
function timeDrop(count, kind) {
    return (async () => {
        const status = document.getElementById('status');
        const transfer = new DataTransfer();
        const image = kind === 'image' && Uint8Array.from(atob(window.sampleImage), (c) => c.charCodeAt(0));
        for (let index = 0; index < count; ++index) {
            const name = `${kind === 'image' ? 'DISK' : 'FILE'}${String(index).padStart(5, '0')}.${kind === 'image' ? 'ATR' : 'LST'}`;
            const bytes = image || `${index} PRINT "FILE ${index}"\x9b20 REM SMALL FILE\x9b`;
            transfer.items.add(new File([bytes], name));
        }
        const start = performance.now();
        const done = new Promise((resolve) => new MutationObserver((_, observer) => {
            if (status.textContent) {
                observer.disconnect();
                resolve(performance.now() - start);
            }
        }).observe(status, { childList: true, characterData: true, subtree: true }));
        document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        return done;
    })();
}
// Big drops: disks made by the library's writer through the formats' module, a few kinds told
// apart by their files' names and each dropped many times under names of its own; each file a
// numbered listing of a line or two.
const atari = await loadAtari(deflateRawSync(readFileSync(join(root, 'build/web/web/harlune-atari.wasm'))).toString('base64'));
async function bigDisk(kind, files) {
    const listing = (at) => Buffer.from(`${at * 10} PRINT "DISK ${kind} FILE ${at}"\x9b${at % 3 ? '' : '20 REM ANOTHER LINE\x9b'}`, 'latin1');
    const { error, image } = await makeDisk(atari, Array.from({ length: files }, (_, at) => ({
        name: `K${kind}F${String(at).padStart(2, '0')}.${at % 4 ? 'LST' : 'TXT'}`, bytes: listing(at), text: false })));
    if (error) throw new Error(error);
    return Buffer.from(image).toString('base64');
}
const bigDrops = { census: { images: 427, files: 15 }, big: { images: 4000, files: 64 } };
for (const drop of Object.values(bigDrops)) drop.kinds = await Promise.all(Array.from({ length: 8 }, (_, kind) => bigDisk(kind, drop.files)));

// The drop of count images, made of kinds, in the page: milliseconds to the status after the last
// row; then, for each keystroke of a search, milliseconds from the keystroke to its rows drawn
// (the frame after), where the page has a search box.
function timeBigDrop(kinds, count, typed) {
    return (async () => {
        const frame = () => new Promise((drawn) => requestAnimationFrame(() => setTimeout(drawn)));
        const status = document.getElementById('status');
        const transfer = new DataTransfer();
        const images = kinds.map((base64) => new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
        for (let index = 0; index < count; ++index) transfer.items.add(new File([images[index % images.length]], `DISK${String(index).padStart(5, '0')}.ATR`));
        const start = performance.now();
        const listed = new Promise((resolve) => new MutationObserver((_, observer) => {
            if (status.textContent) {
                observer.disconnect();
                resolve(performance.now() - start);
            }
        }).observe(status, { childList: true, characterData: true, subtree: true }));
        document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        const drop = await listed;
        await frame();
        const search = document.getElementById('search');
        const keys = [];
        for (let at = 1; search && at <= typed.length; ++at) {
            const pressed = performance.now();
            search.value = typed.slice(0, at);
            search.dispatchEvent(new Event('input'));
            await frame();
            keys.push(performance.now() - pressed);
        }
        return { drop, keys };
    })();
}

const samples = join(scratch, 'samples');
execFileSync(sampleWriter, [samples]);
const sampleImage = readFileSync(join(samples, 'disks/dos20s.atr')).toString('base64');
const drops = [['files', 250], ['files', 1000], ['files', 4000], ['disk images', 400]];

const figures = { native: [], simd: [], scalar: [], pick: [], floor: [], ready: [], paths: {}, drops: {}, big: {}, before: {} };
const picksPerRound = 7;
const dropsPerRound = 3;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
async function openFloor() {
    const tab = await browser.browser.newPage();
    await tab.evaluateOnNewDocument(watchPick);
    await tab.goto(pathToFileURL(floorPage).href);
    return { tab };
}
const browser = await launch('chromium', scratch);
const version = await browser.browser.version();
try {
    for (let run = 0; run < runs; ++run) {
        figures.native.push(nativeSpeed());
        for (const [path, speed] of Object.entries(nativePathSpeeds())) (figures.paths[path] ??= []).push(speed);
        const { tab } = await openPage(browser, page, watchPick);
        figures.ready.push(await tab.evaluate(() => window.started));
        for (const [name, base64] of modules) figures[name].push(await tab.evaluate(moduleSpeed, base64));
        await tab.close();
        // The page and the floor in turn, each a fresh tab, the median of several picks each.
        const picks = { pick: [], floor: [] };
        for (let turn = 0; turn < picksPerRound; ++turn) {
            for (const [what, open] of [['pick', () => openPage(browser, page, watchPick)], ['floor', openFloor]]) {
                const { tab: picking } = await open();
                await (await picking.$('#pick')).uploadFile(oneMib);
                await picking.waitForFunction(() => window.ready !== undefined);
                picks[what].push(await picking.evaluate(() => window.ready));
                await picking.close();
            }
        }
        figures.pick.push(median(picks.pick));
        figures.floor.push(median(picks.floor));

        // Each drop in turn, each in a fresh tab, the median of several a round; with --vs, in the
        // page before too, in turn.
        const times = {};
        const timesBefore = {};
        for (let turn = 0; turn < dropsPerRound; ++turn) {
            for (const [kind, count] of drops) {
                for (const [shown, into] of [[page, times], ...(before ? [[before, timesBefore]] : [])]) {
                    const { tab: dropTab } = await openPage(browser, shown, (image) => {
                        window.sampleImage = image;
                    }, sampleImage);
                    (into[`${count} ${kind}`] ??= []).push(await dropTab.evaluate(timeDrop, count, kind === 'disk images' ? 'image' : 'text'));
                    await dropTab.close();
                }
            }
        }
        for (const [what, each] of Object.entries(times)) (figures.drops[what] ??= []).push(median(each));
        for (const [what, each] of Object.entries(timesBefore)) (figures.before[what] ??= []).push(median(each));

        // Each big drop once a round, in a fresh tab; a search typed a key at a time.
        for (const [what, { images, kinds }] of Object.entries(bigDrops)) {
            const { tab: dropTab } = await openPage(browser, page);
            const { drop, keys } = await dropTab.evaluate(timeBigDrop, kinds, images, 'k3f1');
            // The script heap once the drop is listed and searched, in MiB.
            const heap = (await dropTab.metrics()).JSHeapUsedSize / (1 << 20);
            const big = (figures.big[what] ??= { drop: [], key: [], slowest: [], heap: [] });
            big.drop.push(drop);
            big.key.push(median(keys));
            big.slowest.push(Math.max(...keys));
            big.heap.push(heap);
            await dropTab.close();
            if (!before || images > 1000) continue;
            const { tab: beforeTab } = await openPage(browser, before);
            (figures.before[`${images} disk images of ${bigDrops[what].files} files`] ??= []).push((await beforeTab.evaluate(timeBigDrop, kinds, images, '')).drop);
            (figures.drops[`${images} disk images of ${bigDrops[what].files} files`] ??= []).push(drop);
            await beforeTab.close();
        }
    }
} finally {
    await browser.browser.close();
    rmSync(scratch, { recursive: true, force: true });
}

const range = (values, digits = 0) => `${Math.min(...values).toFixed(digits)}–${Math.max(...values).toFixed(digits)}`;
const ratios = (name) => figures[name].map((speed, run) => speed / figures.native[run]);
console.log(`${runs} runs, ${new Date().toISOString().slice(0, 10)}, ${version}`);
console.log(`native program, file → /dev/null: ${range(figures.native)} MiB/s`);
for (const [path, speeds] of Object.entries(figures.paths)) {
    const against = (name) => range(figures[name].map((speed, run) => speed / speeds[run]), 2);
    console.log(`native ${path} path, 1 MiB in memory: ${range(speeds)} MiB/s; simd module ${against('simd')} of it, scalar module ${against('scalar')}`);
}
console.log(`simd module in Chromium: ${range(figures.simd)} MiB/s, ${range(ratios('simd'), 2)} of the native program`);
console.log(`scalar module in Chromium: ${range(figures.scalar)} MiB/s, ${range(ratios('scalar'), 2)} of the native program`);
console.log(`1 MiB from picking to its download being ready, the median of ${picksPerRound} picks a round: ${range(figures.pick, 1)} ms; the floor page ${range(figures.floor, 1)} ms; ratio ${range(figures.pick.map((time, run) => time / figures.floor[run]), 2)}`);
for (const [what, times] of Object.entries(figures.drops)) console.log(`${what} dropped, to the status after the last row, the median of ${dropsPerRound} a round: ${range(times)} ms`);
const many = (count) => figures.drops[`${count} files`];
console.log(`4000 files against 1000: ${range(many(4000).map((time, run) => time / many(1000)[run]), 2)} times`);
for (const [what, { drop, key, slowest, heap }] of Object.entries(figures.big)) {
    const { images, files } = bigDrops[what];
    console.log(`${images} disk images of ${files} files (${images * files} files) dropped, to the status after the last row: ${range(drop)} ms; a search keystroke to its rows drawn, the median of 4: ${range(key, 1)} ms, the slowest ${range(slowest, 1)} ms; script heap ${range(heap)} MiB`);
}
for (const [what, times] of Object.entries(figures.before)) {
    const now = figures.drops[what];
    console.log(`${what} dropped, this page against the page before: ${range(now)} ms against ${range(times)} ms, ${range(now.map((time, run) => time / times[run]), 2)} of its time`);
}
console.log(`page: ${(statSync(page).size / 1024).toFixed(1)} KiB, ready ${range(figures.ready, 0)} ms after navigation`);
