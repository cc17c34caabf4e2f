// The status line: how many of the list's files became what, and what to do next.
import { counted, grouped } from './dom.js';
import { countKeys, inCount } from './filter.js';

// The status's counts, each { text, only }, only the key of the rows that it shows, if any; and
// the rest of what it says. refused: { images, zips } not opened; zippable: the files that the
// zip of all holds; abandoned: the files of a batch that a newer one superseded before they were
// read. A text for a PC is counted apart from the files not converted, with what To Atari made of
// it: making those is what the person dropped them for.
export function summaryParts(entries, { refused, zippable, abandoned = 0 }) {
    const count = Object.fromEntries(countKeys.map((key) => [key, 0]));
    for (const entry of entries) for (const key of countKeys) if (inCount[key](entry)) ++count[key];
    const { converted } = count;
    const pcOnly = !converted && count.pc;
    // Each count, with the key of the rows that it shows (filter.js), where it counts any.
    const told = [
        [(entries.length || !(refused.images + refused.zips)) && !pcOnly, `${grouped(converted)} of ${grouped(entries.length)} converted`, converted && 'converted'],
        [count.listed, `${grouped(count.listed)} of them listed from SAVEd BASIC`, 'listed'],
        [count.pc, counted(count.pc, 'text for a PC', 'texts for a PC'), 'pc'],
        [count.atari, `${grouped(count.atari)} made ATASCII by To Atari`, 'atari'],
        [count.flagged, `${grouped(count.flagged)} not text`, 'flagged'],
        [count.empty, `${grouped(count.empty)} empty`, 'empty'],
        [count.damaged, `${grouped(count.damaged)} damaged`, 'damaged'],
        [count.error, `${grouped(count.error)} could not be read`, 'error'],
        [refused.images, `${counted(refused.images, 'disk image')} not read`, 'images'],
        [refused.zips, `${counted(refused.zips, 'zip')} not opened`, 'zips'],
    ].filter(([shown]) => shown).map(([, text, only]) => ({ text, only: only || '' }));
    let next;
    if (converted || count.atari) next = `Download each file from its row${zippable >= 2 ? ', or them all in one zip' : ''}.`;
    else if (count.pc) next = `To Atari in ${count.pc === 1 ? 'its row makes it' : 'each one\'s row makes it'} ATASCII again, for the Atari.`;
    else next = 'Nothing was converted: each row says why, and what to do.';
    const them = abandoned === 1 ? 'it' : 'them';
    const left = abandoned
        ? ` A newer pick or drop came before ${counted(abandoned, 'file')} of the one before it ${abandoned === 1 ? 'was' : 'were'} read: choose ${them} again to add ${them}.`
        : '';
    return { told, rest: `. ${next}${left}` };
}

export function summary(entries, counts) {
    const { told, rest } = summaryParts(entries, counts);
    return told.map(({ text }) => text).join(', ') + rest;
}
