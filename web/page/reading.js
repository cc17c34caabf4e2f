// The files of a pick or drop read: each one's first chunk, a few ahead and in order, and the
// whole of one when it must be.
import { chunkSize } from './convert.js';

// A file that fits in a chunk is read whole, with no slice: each slice costs the browser a call.
export const firstChunk = async (blob) => new Uint8Array(await (blob.size <= chunkSize ? blob : blob.slice(0, chunkSize)).arrayBuffer());
export const whole = async (blob, first) => (blob.size <= first.length ? first : new Uint8Array(await blob.arrayBuffer()));

const readFirst = (item) => firstChunk(item.blob).then((first) => ({ item, first }), (error) => ({ item, error }));

// The first chunk of each item ({ blob }), or the error met reading it, in the items' order, with
// up to `count` reads under way: the next starts as one is handed on.
export async function* readAhead(items, count) {
    const reading = items.slice(0, count).map((item) => readFirst(item));
    for (let next = reading.length; reading.length;) {
        const read = await reading.shift();
        if (next < items.length) reading.push(readFirst(items[next++]));
        yield read;
    }
}
