// What the module's disk-image reader and BASIC lister give the page, read from the layout that
// web/exports.cpp describes, and which files are disk images.

// An .ATR starts with its signature; an .XFD has no header, so it is told by its name. A file
// named as an image is read as one, so that one the reader cannot read says why instead of being
// converted as text.
export function isDiskImage(name, first) {
    return (first[0] === 0x96 && first[1] === 0x02) || /\.(atr|xfd)$/i.test(name);
}

// The image's folders and files in the directory's order, each with its path on the disk, its
// bytes (what could be read) and its damage ('' when whole); or the error that stopped the reader.
export function readDiskImage(read, bytes) {
    const { lines: [[error, fileSystem, density], ...rows], data } = read('read_disk_image', bytes);
    let end = 0;
    const entries = rows.map(([folder, name, type, sectors, size, damage]) => {
        end += Number(size);
        return {
            path: folder ? `${folder}/${name}` : name,
            folder,
            name,
            isFolder: type === 'folder',
            sectors: Number(sectors),
            bytes: data.subarray(end - Number(size), end),
            damage,
        };
    });
    return { error, fileSystem, density, entries };
}

// A SAVEd program's listing, in ATASCII as LIST writes it, the dialect read, and the problems
// found, each with its BASIC line or -1.
export function listBasic(read, bytes) {
    const { lines: [[dialect], ...problems], data } = read('list_basic', bytes);
    return { dialect, listing: data, problems: problems.map(([line, text]) => ({ line: Number(line), text })) };
}
