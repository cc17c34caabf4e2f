// Runs the conversion module (web/convert_exports.cpp): src/convert.cpp over files a chunk at a
// time, so that a large file neither freezes the page nor has to fit in memory twice.
import { decode, instantiate } from './module.js';

// A megabyte at a time: large enough that calls cost nothing, small enough to show progress.
export const chunkSize = 1 << 20;
// harlune_path's name, ended by a 0 byte within this many bytes.
const pathNameRoom = 16;

// The module with SIMD where the browser validates it, else the one without.
export async function loadConverter(modules) {
    const simd = decode(modules.simd);
    const bytes = WebAssembly.validate(simd) ? simd : decode(modules.scalar);
    const { exports, at } = await instantiate(await WebAssembly.compile(bytes));
    const block = exports.harlune_alloc(chunkSize);
    if (!block) throw new Error('the module has no memory for a chunk');
    const name = at(exports.harlune_path(), pathNameRoom);
    const path = String.fromCharCode(...name.subarray(0, name.indexOf(0)));

    // The converted bytes of one chunk, in the module's memory until the next call.
    function convertInPlace(chunk) {
        at(block, chunk.length).set(chunk);
        exports.harlune_convert(block, chunk.length);
        return at(block, chunk.length);
    }

    /**
     * The converted bytes of blob, as a Blob of chunks, telling onProgress how many bytes are done.
     * first, if given, is the first chunk, already read.
     * @param {{ size: number, slice: (start: number, end: number) => { arrayBuffer: () => Promise<ArrayBuffer> } }} blob
     * @param {(done: number) => void} [onProgress]
     * @param {Uint8Array} [first]
     */
    async function convert(blob, onProgress = () => {}, first = undefined) {
        const parts = [];
        for (let done = 0; done < blob.size; ) {
            const chunk = done === 0 && first ? first : new Uint8Array(await blob.slice(done, done + chunkSize).arrayBuffer());
            parts.push(new Blob([convertInPlace(chunk)]));
            done += chunk.length;
            onProgress(done);
        }
        return new Blob(parts, { type: 'text/plain' });
    }

    // The converted bytes of a chunk, as a copy of their own.
    const convertChunk = (chunk) => convertInPlace(chunk).slice();
    return { path, convert, convertChunk };
}
