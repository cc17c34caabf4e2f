// A disk image as the page shows it: what the reader made of it, its entries in the order of the
// tree of its folders, and why it was refused, if it was.
import { sentence } from './dom.js';

// Why the reader refused an image, in words that say what to do: it is no image, or an image of a
// kind that the page does not read, or an image that is damaged, as a whole or in its file system.
export function refusal({ error, container, damage }) {
    if (damage) {
        return `A damaged disk image. ${sentence(damage)} What is left is ${error}. Make the image again from the disk, or from another copy, if you can.`;
    }
    if (!container) {
        return `Not a disk image that the page knows. ${sentence(error)} If it is one, it may be of a format that only an emulator opens.`;
    }
    if (/truncated|cut short/.test(error)) {
        return `A damaged disk image. ${sentence(error)} Make the image again from the disk, or from another copy, if you can.`;
    }
    return `A disk image that the page does not read. ${sentence(error)} Open it in an emulator.`;
}

// The entries in tree order, each { entry, depth, parts }: parts its folders' names and its own.
// Each folder's entries come after it. A folder index that names no folder puts the entry at the
// top, and folders in a loop come last: every entry gives one row, whatever the
// names are, and the walk is bounded by the number of entries.
export function treeOrder(entries) {
    const inside = entries.map(() => []);
    const top = [];
    entries.forEach((entry, index) => {
        const folder = entry.folder;
        const known = Number.isInteger(folder) && folder >= 0 && folder < entries.length && folder !== index
            && entries[folder].isFolder;
        (known ? inside[folder] : top).push(index);
    });
    const seen = new Uint8Array(entries.length);
    const order = [];
    const walk = (start) => {
        const waiting = [[start, 0, []]];
        while (waiting.length) {
            const [index, depth, above] = waiting.pop();
            if (seen[index]) continue;
            seen[index] = 1;
            const parts = [...above, entries[index].name];
            order.push({ entry: entries[index], depth, parts });
            for (let child = inside[index].length - 1; child >= 0; --child) {
                waiting.push([inside[index][child], depth + 1, parts]);
            }
        }
    };
    for (const index of top) walk(index);
    // Folders in a loop are reached from no entry at the top: they and theirs come last.
    for (let index = 0; index < entries.length; ++index) walk(index);
    return order;
}

// A date as SpartaDOS keeps it ('YYYY-MM-DD HH:MM', local time), as milliseconds; none for ''.
export function dateOf(modified) {
    const found = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})$/.exec(modified ?? '');
    if (!found) return undefined;
    const [year, month, day, hour, minute] = found.slice(1).map(Number);
    return new Date(year, month - 1, day, hour, minute).getTime();
}

// A name on a disk as it is shown: a name of blanks only reads as none.
export const shownPart = (part) => (part.trim() ? part : '(no name)');
