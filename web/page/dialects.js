// What the row of a SAVEd program adds: why it was listed as its dialect, or why it was not
// listed (a program of BASIC A+), and "List as …" for each other dialect that its tokens allow.
import { named } from './atari.js';
import { button, element } from './dom.js';
import { State } from './entries.js';
import { spokenName } from './spelt-names.js';

// { more, actions }; act.listAs(entry, dialect) lists it again. The dialects are the library's,
// named by its table.
export function dialectChoices(entry, { act, atari }) {
    const told = entry.state === State.listed ? entry.listed : entry.state === State.flagged && entry.listing;
    if (!told) return { more: [], actions: [] };
    const { dialect, reason, allowed } = told;
    return {
        more: [element('p', reason, 'note')],
        actions: allowed.filter((other) => other !== dialect).map((other) => {
            const { shown } = named(atari, 'BasicDialect', other);
            return button(`List as ${shown}`, () => act.listAs(entry, other), `List as ${shown}: ${spokenName(entry.shown)}`);
        }),
    };
}
