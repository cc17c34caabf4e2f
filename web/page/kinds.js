// What the page does with each kind of file that the formats' module tells (kindOf, one rule for
// the page and the lister): its label, and for a kind that is not converted unasked, its advice.

const utf8Harm = 'Converting it would break its characters: byte 155, the Atari\'s end of line, occurs inside many UTF-8 characters.';
const lineEndsHarm = 'Converting it would change any byte 155 or 127 in it, which here are not the Atari\'s end of line and tab.';

// Each kind's label, as its row names it.
export const kindLabels = {
    text: 'Atari text',
    saved: 'SAVEd BASIC program',
    binary: 'machine-language program',
    pc: 'text for a PC',
    image: 'disk image',
    data: 'data, not text',
};

// What the row of a kind that is not converted unasked advises, given the module's detail.
export const kindAdvice = {
    saved: () => 'A BASIC program as SAVE stores it, of which nothing could be listed here: LOAD it on an Atari or an emulator, LIST it to a file, and convert that file.',
    binary: () => 'Not text but a machine-language program (a binary load file): run it on an Atari or an emulator. Converted, it gives no readable text.',
    pc: (detail) => `Text for a PC already (${detail}): download it as it is. ${detail === 'UTF-8 text' ? utf8Harm : lineEndsHarm}`,
    image: () => 'A disk image inside this one: download it as it is and open it on its own.',
    data: () => 'Not text but data, such as a DOS, a font or a picture: download it as it is. Converted, it gives no readable text.',
};

// The kinds that the filter "text and BASIC only" shows.
const readableKinds = new Set(['text', 'saved', 'pc']);
export const isReadable = (kind) => readableKinds.has(kind);
