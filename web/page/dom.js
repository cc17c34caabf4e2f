// The page's elements: text, buttons, and download links, whose object URLs are kept until the
// list is cleared or the link replaced.

const urls = new Set();

export function element(name, text = '', className = '') {
    const made = document.createElement(name);
    made.textContent = text;
    if (className) made.className = className;
    return made;
}

// A button; label, if given, is its accessible name, where the text alone would not say which file.
export function button(text, action, label) {
    const made = element('button', text);
    made.type = 'button';
    if (label) made.setAttribute('aria-label', label);
    made.addEventListener('click', action);
    return made;
}

// A download link of blob, or of the Blob that blob() gives. Its object URL is made when the link
// is first pointed at, focused or clicked: making one costs the browser a call, and most links of
// a long list are never used.
export function link(blob, name, text) {
    const anchor = element('a', text);
    anchor.href = '#';
    anchor.download = name;
    const point = () => {
        if (anchor.href.startsWith('blob:')) return;
        anchor.href = URL.createObjectURL(typeof blob === 'function' ? blob() : blob);
        urls.add(anchor.href);
    };
    for (const event of ['pointerenter', 'focus', 'click', 'contextmenu']) anchor.addEventListener(event, point);
    return anchor;
}

// A download link of the Blob that make() resolves to, for one that takes a moment to make: it is
// made when the link is first pointed at, focused or clicked, and a click that comes first waits
// for it, then clicks again. failed(error) is told when it cannot be made; the next use tries again.
// A link that left the page meanwhile (its row drawn again, or the list cleared) makes no URL.
export function laterLink(make, name, text, failed) {
    const anchor = element('a', text);
    anchor.href = '#';
    anchor.download = name;
    let making;
    const point = () => {
        making ??= make().then((blob) => {
            if (!anchor.isConnected) return;
            anchor.href = URL.createObjectURL(blob);
            urls.add(anchor.href);
        }, (error) => {
            making = undefined;
            throw error;
        });
        return making;
    };
    for (const event of ['pointerenter', 'focus', 'contextmenu']) anchor.addEventListener(event, () => point().catch(() => {}));
    anchor.addEventListener('click', (event) => {
        if (anchor.href.startsWith('blob:')) return;
        event.preventDefault();
        point().then(() => anchor.isConnected && anchor.click(), failed);
    });
    return anchor;
}

// Frees the links among elements (and in them).
export function revokeIn(...elements) {
    for (const each of elements) {
        for (const anchor of [each, ...each.querySelectorAll('a[download]')]) {
            if (urls.delete(anchor.href)) URL.revokeObjectURL(anchor.href);
        }
    }
}

export function revokeAll() {
    for (const url of urls) URL.revokeObjectURL(url);
    urls.clear();
}

// A number with commas between its thousands, as toLocaleString('en') writes it, whose first call
// costs tens of milliseconds while the browser loads its locale data.
export const grouped = (number) => String(number).replace(/\B(?=(\d{3})+$)/g, ',');
export const sizeText = (size) => (size === 1 ? '1 byte' : `${grouped(size)} bytes`);
export const counted = (count, one, many = `${one}s`) => `${grouped(count)} ${count === 1 ? one : many}`;
export const messageOf = (error) => error?.message || error?.name || String(error);
// A message that the page did not write (the reader's, the browser's) ended by its stop, and as a
// sentence of its own, so that no colon of the page's leads into one of the message's.
export const ended = (text) => (/[.!?]$/.test(String(text).trim()) ? String(text).trim() : `${String(text).trim()}.`);
export const sentence = (text) => {
    const said = ended(text);
    return `${said.charAt(0).toUpperCase()}${said.slice(1)}`;
};
