// What the Atari formats' module makes of a file: one answer for it (report.hpp), whether it must
// be read whole for that, and a SAVEd program's listing in another dialect.
import { answers, placeOf, run } from './atari.js';

/**
 * A SAVEd program's listing: the dialect listed ('decide' where none is), whether the program
 * itself tells it, the dialects that it may be in (a phrase), why, the dialects that it may be
 * listed as, the listing in ATASCII as LIST writes it, and its problems by BASIC line (-1 for none).
 * @typedef {{ dialect: string, certain: boolean, mayBe: string, reason: string, allowed: string[], listing: Uint8Array,
 *     problems: { line: number, text: string }[] }} Listing
 */

/**
 * One row of a report, in tree order: what it is (file, folder, image or zip), the row that holds
 * it (-1 at the top) and its depth; its own name as shown, its date ('' where none is kept), its
 * bytes, its damage ('' when whole), its role on a disk (an id of EntryRole: a banner's line or an
 * unfinished write holds no file to copy); for a file its kind, a phrase for it, the advice of a kind
 * that is not converted unasked, the form that a PC's text's mark tells, and a SAVEd program's
 * listing; for an image or a zip, its answer.
 * @typedef {{ type: string, parent: number, depth: number, name: string, modified: string, bytes: Uint8Array,
 *     damage: string, role: string, kind: string, detail: string, advice: string, mark: string, listing: Listing | undefined,
 *     image: ImageAnswer | undefined, zip: ZipAnswer | undefined }} Row
 */

/**
 * A disk image's answer: ids of its container, file system, density and error; their words, the
 * reader's words for the error, the damage of the image as a whole, why files cannot be added
 * ('' when they can), what to know before adding ('' for nothing), and how many files it holds.
 * @typedef {{ container: string, fileSystem: string, density: string, error: string, why: string, damage: string,
 *     cannotAdd: string, addWarning: string, files: number }} ImageAnswer
 */

/**
 * A zip's answer: why it was not opened, its damage, and what was left out of it ('' for none).
 * @typedef {{ error: string, damage: string, leftOut: number, note: string }} ZipAnswer
 */

/** @typedef {import('./atari.js').Fields} Fields */

const encoded = (text) => new TextEncoder().encode(text);
/** @param {Fields} problem */
const problemOf = ({ line, text }) => ({ line: Number(line), text });

/**
 * @param {Fields} fields a row or listing record
 * @returns {Listing}
 */
const listingOf = ({ dialect, certain, may_be: mayBe, reason, allowed }, listing, problems) => ({
    dialect, certain: certain === '1', mayBe, reason, allowed: allowed ? allowed.split(',') : [], listing, problems,
});

// Whether the report needs all of a file (a zip or a disk image), by its name and first bytes;
// else the module's answer_prefix of it is enough.
export const readWhole = (atari, name, first) => answers(atari, 'read_whole', [encoded(name), first]);

/**
 * The rows of the file named name, whose bytes are given (whole, where readWhole says so).
 * @returns {Promise<Row[]>}
 */
export async function report(atari, name, bytes) {
    const { records, data } = await run(atari, 'report', [encoded(name), bytes]);
    const problems = new Map();
    for (const problem of records.problem ?? []) {
        const row = Number(problem.row);
        if (!problems.has(row)) problems.set(row, []);
        problems.get(row).push(problemOf(problem));
    }
    let at = 0;
    const take = (size) => data.subarray(at, (at += Number(size)));
    const rows = (records.row ?? []).map((row, i) => {
        const own = i === 0 ? bytes : take(row.size);
        return {
            type: row.type,
            parent: Number(row.parent),
            depth: Number(row.depth),
            name: row.name,
            modified: row.modified,
            bytes: own,
            damage: row.damage,
            role: row.role,
            kind: row.kind,
            detail: row.detail,
            advice: row.advice,
            mark: row.mark,
            listing: row.dialect ? listingOf(row, take(row.listing_size), problems.get(i) ?? []) : undefined,
            image: undefined,
            zip: undefined,
        };
    });
    for (const image of records.image ?? []) {
        rows[Number(image.row)].image = {
            container: image.container,
            fileSystem: image.file_system,
            density: image.density_shown,
            error: image.error,
            why: image.why,
            damage: image.damage,
            cannotAdd: image.cannot_add,
            addWarning: image.add_warning,
            files: Number(image.files),
        };
    }
    for (const zip of records.zip ?? []) {
        rows[Number(zip.row)].zip = { error: zip.error, damage: zip.damage, leftOut: Number(zip.left_out), note: zip.note };
    }
    return rows;
}

/**
 * A SAVEd program listed as the dialect asked for, by its id ('atari', 'turbo'), or as its tokens
 * call for ('decide').
 * @returns {Promise<Listing>}
 */
export async function listBasic(atari, bytes, dialect = 'decide') {
    const { records, data } = await run(atari, 'list_basic', bytes, placeOf(atari, 'BasicDialect', dialect));
    return listingOf(records.listing[0], data, (records.problem ?? []).map(problemOf));
}
