// The names that the page gives, all by the library's rule (download_names.hpp): downloads, unique
// in one folder where case is ignored; paths in a zip; DOS names for a disk.
import { block, call, guarded, recordsOf } from './atari.js';

/**
 * A wanted name: the file's own name, what of it is written (an id of Written: 'as_it_is',
 * 'converted', 'unicode', 'listing', 'atascii'), and whether it yields the plain name to a whole
 * file (a damaged entry does).
 * @typedef {{ name: string, form?: string, yields?: boolean }} Wanted
 */

/**
 * A folder of downloads: the names that it holds, and the module's own place for them while its
 * instance lives. When a trap drops the instance, the next take makes the place again of the names.
 * @typedef {{ taken: string[], pointer: number, instance: any }} NamePlace
 */

/** @returns {NamePlace} */
export const namePlace = () => ({ taken: [], pointer: 0, instance: undefined });

const line = ({ name, form = 'as_it_is', yields = false }) => [name.replace(/[\t\n]/g, ' '), form, yields ? '1' : '0'];

const namesOf = (atari, lines) => (recordsOf(atari.schema, lines).name ?? []).map(({ name }) => name);

async function takeIn(atari, place, wanted) {
    const { lines } = await call(atari, 'take_names', { before: [place.pointer], blocks: [block(wanted.map(line), [])] });
    return namesOf(atari, lines);
}

/**
 * The name that each wanted takes in the place, each then taken there.
 * @param {import('./atari.js').Atari} atari
 * @param {NamePlace} place
 * @param {Wanted[]} wanted
 * @returns {Promise<string[]>}
 */
export async function takeNames(atari, place, wanted) {
    if (!wanted.length) return [];
    if (!place.instance || place.instance !== atari.instance) {
        place.pointer = await guarded(atari, (instance) => {
            place.instance = instance;
            return instance.exports.harlune_name_place();
        });
        if (place.taken.length) await takeIn(atari, place, place.taken.map((name) => ({ name })));
    }
    const names = await takeIn(atari, place, wanted);
    place.taken.push(...names);
    return names;
}

// A place is let go with the list that it names.
export function forgetNames(atari, place) {
    if (place.instance && place.instance === atari.instance) place.instance.exports.harlune_forget_names(place.pointer);
    place.instance = undefined;
}

/**
 * Each file's path in one zip, each part safe and unique there: folders are the folders' names,
 * then the file's own as a Wanted.
 * @returns {Promise<string[]>}
 */
export async function zipPaths(atari, files) {
    const lines = files.map(({ folders, name, form = 'as_it_is', yields = false }) =>
        [form, yields ? '1' : '0', ...folders, name].map((part) => part.replace(/[\t\n]/g, ' ')));
    return namesOf(atari, (await call(atari, 'zip_paths', { blocks: [block(lines, [])] })).lines);
}

// The DOS name proposed for each wanted name (a PC file's name), unique among the others and
// among the names that the disk already has (taken), so that every renaming can be shown first.
export async function dosNames(atari, names, taken = []) {
    const one = (name) => [name.replace(/[\t\n\r]/g, ' ')];
    const { lines } = await call(atari, 'dos_names', { blocks: [block([[String(taken.length)], ...taken.map(one), ...names.map(one)], [])] });
    return namesOf(atari, lines);
}
