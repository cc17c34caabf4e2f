// The status line: how many of the list's files became what, and what to do next.
import { counted, grouped } from './dom.js';
import { State } from './entries.js';

// refused: { images, zips } not opened; zippable: the files that the zip of all holds; abandoned:
// the files of a batch that a newer one superseded before they were read. A text for a PC is
// counted apart from the files not converted, with what To Atari made of it: making those is what
// the person dropped them for.
export function summary(entries, { refused, zippable, abandoned = 0 }) {
    const count = Object.fromEntries([...Object.values(State), 'pc', 'atari'].map((key) => [key, 0]));
    for (const entry of entries) {
        ++count[entry.state === State.flagged && entry.kind === 'pc' ? 'pc' : entry.state];
        if (entry.toAtari?.blob) ++count.atari;
    }
    const converted = count[State.converted] + count[State.listed];
    const pcOnly = !converted && count.pc;
    const told = [
        (entries.length || !(refused.images + refused.zips)) && !pcOnly ? `${grouped(converted)} of ${grouped(entries.length)} converted` : '',
        count[State.listed] ? `${grouped(count[State.listed])} of them listed from SAVEd BASIC` : '',
        count.pc ? counted(count.pc, 'text for a PC', 'texts for a PC') : '',
        count.atari ? `${grouped(count.atari)} made ATASCII by To Atari` : '',
        count[State.flagged] ? `${grouped(count[State.flagged])} not text` : '',
        count[State.empty] ? `${grouped(count[State.empty])} empty` : '',
        count[State.damaged] ? `${grouped(count[State.damaged])} damaged` : '',
        count[State.error] ? `${grouped(count[State.error])} could not be read` : '',
        refused.images ? `${counted(refused.images, 'disk image')} not read` : '',
        refused.zips ? `${counted(refused.zips, 'zip')} not opened` : '',
    ].filter(Boolean).join(', ');
    let next;
    if (converted || count.atari) next = `Download each file from its row${zippable >= 2 ? ', or them all in one zip' : ''}.`;
    else if (count.pc) next = `To Atari in ${count.pc === 1 ? 'its row makes it' : 'each one\'s row makes it'} ATASCII again, for the Atari.`;
    else next = 'Nothing was converted: each row says why, and what to do.';
    const them = abandoned === 1 ? 'it' : 'them';
    const left = abandoned
        ? ` A newer pick or drop came before ${counted(abandoned, 'file')} of the one before it ${abandoned === 1 ? 'was' : 'were'} read: choose ${them} again to add ${them}.`
        : '';
    return `${told}. ${next}${left}`;
}
