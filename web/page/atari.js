// Loads the Atari formats' module (web/atari_exports.cpp) and runs its functions over bytes. Each
// line of a result is a record, which the page reads into an object by the fields that the
// module's own schema gives (harlune_schema), so that no place of a field is written down here.
// What the page asks of it is in atari-files.js (what a file is and holds), atari-text.js (the
// text forms), atari-names.js (names) and atari-disks.js (the disk writer).
import { decode, instantiate } from './module.js';

// The result block's header: the size of the text, then of the data, 32-bit little-endian each.
const sizeField = 4;
const resultHeader = 2 * sizeField;

/**
 * A value of one of the library's enumerations: its id, its words, and what a person does with it.
 * @typedef {{ id: string, shown: string, about: string }} Named
 */

/**
 * The module's schema: each record's fields, each enumeration's values by id in their order
 * (a value is passed into the module as its place there), the page's limits, and the control
 * codes' names by their bytes.
 * @typedef {{ records: Map<string, string[]>, enums: Map<string, Map<string, Named>>, limits: Map<string, number>,
 *     controls: Map<number, string> }} Schema
 */

/**
 * The module, compiled; the instance that runs it, while none has trapped; and its schema.
 * @typedef {{ compiled: WebAssembly.Module, instance: any, schema: Schema }} Atari
 */

/** @typedef {Record<string, string>} Fields */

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
 * The lines and data of the module's function harlune_NAME, called with the values before, then
 * each block of bytes (its place and its size), then the values after.
 * @param {Atari} atari
 * @param {string} name
 * @param {{ before?: number[], blocks?: Uint8Array[], after?: number[] }} call
 * @returns {Promise<{ lines: string[][], data: Uint8Array }>}
 */
export async function call(atari, name, { before = [], blocks = [], after = [] }) {
    return guarded(atari, (instance) => {
        const { exports } = instance;
        const places = copyIn(instance, blocks);
        const result = exports[`harlune_${name}`](...before, ...places.flatMap((block, i) => [block, blocks[i].length]), ...after);
        for (const block of places) exports.harlune_free(block);
        if (!result) throw new Error('The page has no memory left for what it read from this file.');
        return takeResult(instance, result);
    });
}

/**
 * What work(instance) gives, run on the module's instance; a trap drops the instance, and is said
 * in the page's own words.
 * @template T
 * @param {Atari} atari
 * @param {(instance: any) => T} work
 * @returns {Promise<T>}
 */
export async function guarded(atari, work) {
    const instance = await instanceOf(atari);
    try {
        return work(instance);
    } catch (error) {
        if (!(error instanceof WebAssembly.RuntimeError)) throw error;
        atari.instance = undefined;
        throw new Error('The page\'s reader ran out of memory or met a fault. The other files are not affected.');
    }
}

/**
 * Each line of a result as the object of its record, by the schema's fields, grouped by record.
 * @param {Schema} schema
 * @param {string[][]} lines
 * @returns {Record<string, Fields[]>}
 */
export function recordsOf(schema, lines) {
    /** @type {Record<string, Fields[]>} */
    const found = {};
    for (const [name, ...values] of lines) {
        const fields = schema.records.get(name);
        if (!fields || fields.length !== values.length) throw new Error(`The Atari module gave a ${name} line that the page does not know.`);
        (found[name] ??= []).push(Object.fromEntries(fields.map((field, i) => [field, values[i]])));
    }
    return found;
}

/**
 * What harlune_NAME makes of bytes (or of several blocks), read as records, with options after the
 * blocks.
 * @returns {Promise<{ records: Record<string, Fields[]>, data: Uint8Array }>}
 */
export async function run(atari, name, bytes, ...options) {
    const { lines, data } = await call(atari, name, { blocks: Array.isArray(bytes) ? bytes : [bytes], after: options });
    return { records: recordsOf(atari.schema, lines), data };
}

// Whether the module's function harlune_NAME, which answers of blocks with 1 or 0, answers 1.
export function answers(atari, name, blocks) {
    return guarded(atari, (instance) => {
        const places = copyIn(instance, blocks);
        const found = instance.exports[`harlune_${name}`](...places.flatMap((block, i) => [block, blocks[i].length]));
        for (const block of places) instance.exports.harlune_free(block);
        return found === 1;
    });
}

// The schema as the module gives it: its record, enum, limit and control lines.
function schemaOf(lines) {
    /** @type {Schema} */
    const schema = { records: new Map(), enums: new Map(), limits: new Map(), controls: new Map() };
    for (const [kind, ...fields] of lines) {
        if (kind === 'record') {
            schema.records.set(fields[0], fields.slice(1));
        } else if (kind === 'enum') {
            const [type, id, shown, about] = fields;
            if (!schema.enums.has(type)) schema.enums.set(type, new Map());
            schema.enums.get(type).set(id, { id, shown, about });
        } else if (kind === 'limit') {
            schema.limits.set(fields[0], Number(fields[1]));
        } else if (kind === 'control') {
            schema.controls.set(Number(fields[0]), fields[1]);
        }
    }
    return schema;
}

/** @returns {Promise<Atari>} the module of base64 (deflated), ready to run, with its schema. */
export async function loadAtari(base64) {
    /** @type {Atari} */
    const atari = { compiled: await WebAssembly.compile(decode(base64)), instance: undefined, schema: undefined };
    atari.schema = schemaOf((await call(atari, 'schema', {})).lines);
    return atari;
}

/**
 * A value of the enumeration `type` by its id.
 * @param {Atari} atari
 * @returns {Named}
 */
export function named(atari, type, id) {
    const value = atari.schema.enums.get(type)?.get(id);
    if (!value) throw new Error(`The Atari module has no ${type} ${id}.`);
    return value;
}

// The place of a value in its enumeration, as the module takes it.
export function placeOf(atari, type, id) {
    named(atari, type, id);
    return [...atari.schema.enums.get(type).keys()].indexOf(id);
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
