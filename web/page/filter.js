// What the list shows: the rows whose name or kind holds the words searched for, of the kinds
// that "text and BASIC only" keeps, and of the count of the status that was picked (only). Every
// entry is looked at for each keystroke, its row or not: a disk's files are counted in its row
// while it is folded, and their rows shown or hidden once drawn.
import { State } from './entries.js';
import { isReadable } from './kinds.js';

/**
 * The filter: query, the words searched for, in lower case; readable, text and BASIC only; only,
 * a count's key (see inCount); wordOf(kind), a kind's words as its row shows them; found, the
 * kinds whose words hold the query (kindsFound).
 * @typedef {{ query: string, readable: boolean, only: string, wordOf: (kind: string) => string, found: Set<string> }} Filter
 */

// The entries of each count that the status gives (status.js) by its key; the disk images and
// zips that were not read are containers, not entries.
export const inCount = {
    converted: (entry) => entry.state === State.converted || entry.state === State.listed,
    listed: (entry) => entry.state === State.listed,
    pc: (entry) => entry.state === State.flagged && entry.kind === 'pc',
    atari: (entry) => Boolean(entry.toAtari?.blob),
    flagged: (entry) => entry.state === State.flagged && entry.kind !== 'pc',
    empty: (entry) => entry.state === State.empty,
    damaged: (entry) => entry.state === State.damaged,
    error: (entry) => entry.state === State.error,
    images: () => false,
    zips: () => false,
};
export const countKeys = Object.keys(inCount);

export const isFiltering = ({ query, readable, only }) => Boolean(query || readable || only);

// What a search looks in: an entry's name as its row shows it, and its kind's words, which are
// looked in once a keystroke (kindsFound); a disk's file is found by its disk's name too.
function pathFound(container, query) {
    container.searched ??= container.path.toLowerCase();
    return container.searched.includes(query);
}

/**
 * The kinds whose words hold the words searched for, in each kind's own words (wordOf).
 * @param {Filter} filter
 * @param {Iterable<string>} kinds
 */
export function kindsFound({ query, wordOf }, kinds) {
    return new Set([...kinds].filter((kind) => query && wordOf(kind).toLowerCase().includes(query)));
}

/**
 * Whether the entry's row is shown; imageFound, whether its disk's name holds the words searched
 * for, where the caller knows it already.
 * @param {Filter} filter
 */
export function shows(filter, entry, imageFound = undefined) {
    const { query, readable, only, found } = filter;
    if (readable && !(isReadable(entry.kind) && entry.state !== State.error)) return false;
    if (only && !inCount[only](entry)) return false;
    if (!query || found.has(entry.kind) || (imageFound ?? Boolean(entry.image && pathFound(entry.image, query)))) return true;
    return entry.shown.toLowerCase().includes(query);
}

/**
 * What a search looks in for each of a disk's files, made once: their names in lower case, and
 * their kinds, apart from the entries, whose look-ups cost more.
 * @typedef {{ names: string[], kinds: string[] }} SearchIndex
 */
export const searchIndex = (files) => ({ names: files.map((entry) => entry.shown.toLowerCase()), kinds: files.map((entry) => entry.kind) });

/**
 * Whether each of a disk's files is shown, as shows() tells; index is theirs (searchIndex), which
 * serves alone where only the words searched for filter them.
 * @param {Filter} filter
 * @param {SearchIndex} index
 */
export function showsEach(filter, files, index, imageFound) {
    const { query, readable, only, found } = filter;
    if (readable || only) return files.map((entry) => shows(filter, entry, imageFound));
    if (!query || imageFound) return index.names.map(() => true);
    return index.names.map((name, at) => found.has(index.kinds[at]) || name.includes(query));
}

// Whether the disk image's name holds the words searched for.
export const imageFound = (filter, image) => Boolean(filter.query) && pathFound(image, filter.query);

/** Whether the row of a disk image or a zip that was not read, or of a zip's note, is shown. */
export function showsContainer(filter, container) {
    const { query, only } = filter;
    if (only) return container.refused !== undefined && only === (container.isZip ? 'zips' : 'images') && (!query || pathFound(container, query));
    return !query || pathFound(container, query);
}
