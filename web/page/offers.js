// The zips that the list offers: one of all its converted files (each disk image a folder, the
// loose files under their paths), and one of each disk image's own. Each holds every form of a
// file that its row offers but the bytes as they are: the text converted, its Unicode form, and a
// program's listing. Each follows the filter and is made when its button is pressed, then
// downloads with that click.
import { zipPaths } from './atari-names.js';
import { button, counted, element, link, messageOf, revokeIn, sentence } from './dom.js';
import { diskParts, isZippable, yields } from './entries.js';
import { makeZip } from './zips.js';

// A converted file's folders in a zip: in the zip of all, a loose file's path and a disk's file's
// image with its folders; in an image's own, its folders on the disk.
const foldersOf = (entry, ofAll) => {
    if (!entry.image) return entry.path.split('/').slice(0, -1);
    const inside = diskParts(entry).slice(0, -1);
    return ofAll ? [...entry.image.parts, ...inside] : inside;
};

// The forms of a converted file in a zip, each by its id of Written and how its Blob, or its
// promise, is made; unicode(entry) makes the Unicode form.
const formsOf = (entry, unicode) => [
    ...(entry.listed ? [{ form: 'listing', blob: () => entry.listed.listing }] : []),
    { form: 'converted', blob: () => entry.converted },
    ...(entry.names.unicode ? [{ form: 'unicode', blob: () => unicode(entry) }] : []),
];

// The converted files' forms as the zip takes them, under the library's paths; each Blob is asked
// for only when the zip is made.
async function zipped(atari, entries, ofAll, unicode) {
    const files = entries.flatMap((entry) => formsOf(entry, unicode).map(({ form, blob }) => ({ entry, form, blob })));
    const paths = await zipPaths(atari, files.map(({ entry, form }) => ({ folders: foldersOf(entry, ofAll), name: entry.name, form, yields: yields(entry) })));
    return files.map(({ entry, blob }, i) => ({
        path: paths[i],
        get blob() {
            return blob();
        },
        modified: entry.modified,
    }));
}

// The zip's link, in its button's place, with the focus. The zip downloads at once while the
// click still counts; a browser may hold back a download that comes a moment after the click, and
// then the link, and the note that it points to, say why one more click is needed. Whether the
// page knows that the browser will hold it back.
function offerLink(place, blob, name) {
    const anchor = link(blob, name, `Download ${name}`);
    const note = element('span', '', 'note');
    note.id = `zip-note-${name.replace(/\s/g, '_')}`;
    anchor.setAttribute('aria-describedby', note.id);
    place.replaceChildren(anchor, ' ', note);
    const heldBack = navigator.userActivation?.isActive === false;
    if (heldBack) {
        note.textContent = 'The zip is ready: press this link to download it. Making it took a moment, and the browser starts a download only right after a click.';
    } else {
        note.textContent = 'It is downloading. If the browser held it back, as some do with a download that starts a moment after the click, press this link.';
        anchor.click();
    }
    anchor.focus();
    return heldBack;
}

function offer(place, what, say) {
    revokeIn(place);
    if (!what) {
        place.replaceChildren();
        return;
    }
    const start = button(what.label, async () => {
        start.disabled = true;
        start.textContent = `Zipping ${counted(what.count, 'file')}…`;
        try {
            const zipped = `Zipped ${counted(what.count, 'file')} into ${what.name}`;
            say(offerLink(place, await makeZip(await what.files()), what.name)
                ? `${zipped}: press its link to download it.` : `${zipped}.`);
        } catch (error) {
            offer(place, what, say);
            place.prepend(element('p', `The zip could not be made. ${sentence(messageOf(error))} Press the button to try again; each file still downloads from its row.`));
            say(`${what.name} could not be made. ${sentence(messageOf(error))}`);
        }
    });
    place.replaceChildren(start);
}

// The offers, made again for the list as it is now, in view.zip and in each disk image's place
// (view.zipPlaces); readableOnly is the filter.
export function offerZips(list, readableOnly, view, say) {
    const { atari } = view;
    const kind = readableOnly ? 'text file' : 'converted file';
    const all = list.entries.filter((entry) => isZippable(entry, readableOnly));
    const sources = new Set(all.map((entry) => entry.image));
    // Not when all of it is one disk image, whose own zip is the same.
    const whole = all.length >= 2 && (sources.size > 1 || sources.has(null));
    offer(view.zip, whole && {
        name: list.zipName,
        label: `Zip all ${counted(all.length, kind)} as ${list.zipName}`,
        count: all.length,
        files: () => zipped(atari, all, true, view.act.unicode),
    }, say);
    for (const image of list.containers) {
        if (!image.files) continue;
        const files = image.files.filter((entry) => isZippable(entry, readableOnly));
        offer(view.zipPlaces.get(image), files.length > 0 && {
            name: image.zipName,
            label: `Zip its ${counted(files.length, kind)} as ${image.zipName}`,
            count: files.length,
            files: () => zipped(atari, files, false, view.act.unicode),
        }, say);
    }
}
