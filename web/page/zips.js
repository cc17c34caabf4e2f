// Every zip that the page makes: files under the paths that the library gave them, deflated a
// chunk at a time into a Blob.
import { Zip, ZipDeflate } from 'fflate';

const chunkSize = 1 << 20;
// A zip holds local times from 1980 to 2107, which fflate keeps to 2099.
const earliest = new Date(1980, 0, 1).getTime();
const latest = new Date(2099, 11, 31, 23, 59, 58).getTime();

// A time as a zip can hold it: before 1980 as 1980, after 2099 as its end, none as now.
export function zipTime(time) {
    const known = Number.isFinite(time) ? time : Date.now();
    return Math.min(Math.max(known, earliest), latest);
}

// A zip Blob of files, each { path, blob, modified }: path its place in the zip, safe and unique
// (zipPaths in atari-names.js), blob a Blob or its promise.
export async function makeZip(files) {
    const parts = [];
    let failed;
    let ended;
    const done = new Promise((resolve, reject) => {
        failed = reject;
        ended = resolve;
    });
    // Awaited below; a failure met first while adding is thrown from there instead.
    done.catch(() => {});
    const zip = new Zip((error, data, final) => {
        if (error) return failed(error);
        // As Blobs, which the browser may keep out of the script's memory.
        parts.push(new Blob([data]));
        if (final) ended();
    });
    for (const { path, blob: made, modified } of files) {
        const blob = await made;
        const file = new ZipDeflate(path, { level: 6 });
        file.mtime = zipTime(modified);
        zip.add(file);
        if (blob.size === 0) file.push(new Uint8Array(0), true);
        for (let at = 0; at < blob.size; at += chunkSize) {
            const chunk = new Uint8Array(await blob.slice(at, at + chunkSize).arrayBuffer());
            file.push(chunk, at + chunkSize >= blob.size);
        }
    }
    zip.end();
    await done;
    return new Blob(parts, { type: 'application/zip' });
}
