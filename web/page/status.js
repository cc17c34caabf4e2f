// The status line: how many of the list's files became what, and what to do next.
import { counted } from './dom.js';
import { State } from './entries.js';

// refused: { images, zips } not opened; zippable: the files that the zip of all holds; abandoned:
// the files of a batch that a newer one superseded before they were read.
export function summary(entries, { refused, zippable, abandoned }) {
    const count = Object.fromEntries([...Object.values(State), 'pc'].map((key) => [key, 0]));
    for (const entry of entries) ++count[entry.state === State.flagged && entry.kind === 'pc' ? 'pc' : entry.state];
    const converted = count[State.converted] + count[State.listed];
    const told = [
        entries.length || !(refused.images + refused.zips) ? `${converted} of ${entries.length} converted` : '',
        count[State.listed] ? `${count[State.listed]} of them listed from SAVEd BASIC` : '',
        count.pc ? `${count.pc} text for a PC already` : '',
        count[State.flagged] ? `${count[State.flagged]} not text` : '',
        count[State.empty] ? `${count[State.empty]} empty` : '',
        count[State.damaged] ? `${count[State.damaged]} damaged` : '',
        count[State.error] ? `${count[State.error]} could not be read` : '',
        refused.images ? `${counted(refused.images, 'disk image')} not read` : '',
        refused.zips ? `${counted(refused.zips, 'zip')} not opened` : '',
    ].filter(Boolean).join(', ');
    const next = converted
        ? `Download each file from its row${zippable >= 2 ? ', or them all in one zip' : ''}.`
        : 'Nothing was converted: each row says why, and what to do.';
    const left = abandoned
        ? ` A newer pick or drop came before ${counted(abandoned, 'file')} of the one before it ${abandoned === 1 ? 'was' : 'were'} read: choose ${abandoned === 1 ? 'it' : 'them'} again to add ${abandoned === 1 ? 'it' : 'them'}.`
        : '';
    return `${told}. ${next}${left}`;
}
