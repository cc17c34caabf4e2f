// The page's WebAssembly modules, as the build puts them into the script, and a view of a module's
// memory, which the page and the module share (see web/module_memory.cpp).
import { inflateSync } from 'fflate';

// Each module is in the script deflated, as base64.
export function decode(base64) {
    return inflateSync(Uint8Array.from(atob(base64), (character) => character.charCodeAt(0)));
}

/**
 * A new instance of a compiled module; it imports nothing. at(pointer, size) views its memory.
 * @param {WebAssembly.Module} compiled
 * @returns {Promise<{ exports: any, at: (pointer: number, size: number) => Uint8Array }>}
 */
export async function instantiate(compiled) {
    /** @type {any} */
    const { exports } = await WebAssembly.instantiate(compiled, {});
    return { exports, at: (pointer, size) => new Uint8Array(exports.memory.buffer, pointer, size) };
}
