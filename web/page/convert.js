// Runs the WebAssembly module: src/convert.cpp over files a chunk at a time, so that a large
// file neither freezes the page nor has to fit in memory twice, and the disk-image reader and the
// BASIC lister over one whole file each.
import { inflateSync } from 'fflate';

// A megabyte at a time: large enough that calls cost nothing, small enough to show progress.
export const chunkSize = 1 << 20;

function decode(base64) {
    return inflateSync(Uint8Array.from(atob(base64), (character) => character.charCodeAt(0)));
}

// The module with SIMD where the browser validates it, else the one without. Both modules are
// put into the script by the build, deflated, as base64.
export async function loadConverter(modules) {
    const simd = decode(modules.simd);
    const bytes = WebAssembly.validate(simd) ? simd : decode(modules.scalar);
    const { instance } = await WebAssembly.instantiate(bytes, {});
    const { memory, harlune_alloc: alloc, harlune_free: free, harlune_convert: convertInPlace, harlune_path: pathOf } =
        instance.exports;
    const block = alloc(chunkSize);
    if (!block) throw new Error('the module has no memory for a chunk');
    const at = (pointer, size) => new Uint8Array(memory.buffer, pointer, size);
    const start = pathOf();
    const name = at(start, 16);
    const path = String.fromCharCode(...name.subarray(0, name.indexOf(0)));

    // The converted bytes of blob, as a Blob of chunks, telling onProgress how many bytes are done.
    // first, if given, is the first chunk, already read.
    async function convert(blob, onProgress = () => {}, first = undefined) {
        const parts = [];
        for (let done = 0; done < blob.size; ) {
            const chunk = done === 0 && first ? first : new Uint8Array(await blob.slice(done, done + chunkSize).arrayBuffer());
            at(block, chunk.length).set(chunk);
            convertInPlace(block, chunk.length);
            parts.push(new Blob([at(block, chunk.length)]));
            done += chunk.length;
            onProgress(done);
        }
        return new Blob(parts, { type: 'text/plain' });
    }

    // What the reader `reader` of exports.cpp makes of bytes, in the layout that exports.cpp
    // describes: its text as lines of fields, and a copy of its data.
    function read(reader, bytes) {
        const input = alloc(Math.max(bytes.length, 1));
        if (!input) throw new Error('the module has no memory for the file');
        at(input, bytes.length).set(bytes);
        const result = instance.exports[`harlune_${reader}`](input, bytes.length);
        free(input);
        if (!result) throw new Error('the module has no memory for what it read');
        const sizes = new DataView(memory.buffer, result, 8);
        const [textSize, dataSize] = [sizes.getUint32(0, true), sizes.getUint32(4, true)];
        const text = new TextDecoder().decode(at(result + 8, textSize));
        const data = at(result + 8 + textSize, dataSize).slice();
        free(result);
        return { lines: text.split('\n').slice(0, -1).map((line) => line.split('\t')), data };
    }
    return { path, convert, read };
}
