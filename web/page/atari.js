// Loads the Atari formats' module (web/atari_exports.cpp) and runs its functions over bytes,
// reading their results from the layout that atari_exports.cpp describes. What the page asks of it
// is in atari-files.js (what a file is and holds), atari-text.js (the text forms) and
// atari-disks.js (the disk writer).
import { decode, instantiate } from './module.js';

// The result block's header: the size of the text, then of the data, 32-bit little-endian each.
const sizeField = 4;
const resultHeader = 2 * sizeField;

/**
 * The module, compiled, and what its runs share: the instance that runs them, and the control
 * codes' names once they are asked for (atari-text.js).
 * @typedef {{ compiled: WebAssembly.Module, instance: object | undefined, names: Map<number, string> | undefined }} Atari
 */

/** @returns {Promise<Atari>} the module of base64 (deflated), ready to run. */
export async function loadAtari(base64) {
    return { compiled: await WebAssembly.compile(decode(base64)), instance: undefined, names: undefined };
}

// A trap (the module out of memory, or a fault) leaves the instance as it stood: it is dropped
// with all its memory, and the next file gets a new one.
async function instanceOf(atari) {
    atari.instance ??= await instantiate(atari.compiled);
    return atari.instance;
}

// Each part copied into a block of the module's memory: the blocks' places. When memory runs out,
// none is kept.
function copyIn({ exports, at }, parts) {
    const blocks = [];
    for (const part of parts) {
        const block = exports.harlune_alloc(Math.max(part.length, 1));
        if (!block) {
            for (const each of blocks) exports.harlune_free(each);
            throw new Error('The page has no memory left for this file.');
        }
        at(block, part.length).set(part);
        blocks.push(block);
    }
    return blocks;
}

// The result block at result, freed: its text as lines of fields, and a copy of its data.
function takeResult({ exports, at }, result) {
    const sizes = new DataView(exports.memory.buffer, result, resultHeader);
    const [textSize, dataSize] = [sizes.getUint32(0, true), sizes.getUint32(sizeField, true)];
    const text = new TextDecoder().decode(at(result + resultHeader, textSize));
    const data = at(result + resultHeader + textSize, dataSize).slice();
    exports.harlune_free(result);
    return { lines: text.split('\n').slice(0, -1).map((line) => line.split('\t')), data };
}

/**
 * What the module's function harlune_NAME makes of bytes (or of several blocks, each passed as its
 * place and size), with options after them.
 * @returns {Promise<{ lines: string[][], data: Uint8Array }>}
 */
export async function run(atari, name, bytes, ...options) {
    const instance = await instanceOf(atari);
    const { exports } = instance;
    const parts = Array.isArray(bytes) ? bytes : [bytes];
    try {
        const blocks = copyIn(instance, parts);
        const result = exports[`harlune_${name}`](...blocks.flatMap((block, i) => [block, parts[i].length]), ...options);
        for (const block of blocks) exports.harlune_free(block);
        if (!result) throw new Error('The page has no memory left for what it read from this file.');
        return takeResult(instance, result);
    } catch (error) {
        if (!(error instanceof WebAssembly.RuntimeError)) throw error;
        atari.instance = undefined;
        throw new Error('The page could not read this file: it ran out of memory or met a fault. The other files are not affected.');
    }
}

// Whether the module's function harlune_NAME, which answers of bytes with 1 or 0, answers 1.
export async function answers(atari, name, bytes) {
    const instance = await instanceOf(atari);
    const [block] = copyIn(instance, [bytes]);
    const found = instance.exports[`harlune_${name}`](block, bytes.length);
    instance.exports.harlune_free(block);
    return found === 1;
}

// A block for the module, laid out as its results are: the sizes of the text and of the data, then
// the text (lines of fields) and the data (the parts one after the other).
export function block(lines, parts) {
    const text = new TextEncoder().encode(lines.map((fields) => `${fields.join('\t')}\n`).join(''));
    const dataSize = parts.reduce((sum, part) => sum + part.length, 0);
    const bytes = new Uint8Array(resultHeader + text.length + dataSize);
    const sizes = new DataView(bytes.buffer);
    sizes.setUint32(0, text.length, true);
    sizes.setUint32(sizeField, dataSize, true);
    bytes.set(text, resultHeader);
    let at = resultHeader + text.length;
    for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
    }
    return bytes;
}
