// The kinds of file that the filter "text and BASIC only" shows. A kind's words and advice are the
// library's (named.hpp), as the report and the module's schema give them.

const readableKinds = new Set(['text', 'saved', 'pc']);
export const isReadable = (kind) => readableKinds.has(kind);
