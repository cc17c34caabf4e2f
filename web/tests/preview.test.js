// The preview in each browser, drawn as the Atari's screen: a cell a byte on a grid whose rows
// join, each dot where the Atari put it, the names read aloud, and the 40-column view's rows.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { accessibilityFindings, colourScheme, convertAnyway, drop, openPage } from './browsers.js';
import { eachBrowser } from './each-browser.js';
import { allBytes, output, page } from './environment.js';
import { readPng } from './png.js';

// The Atari's character set, as its public descriptions give it: each character that the page
// draws, as 8 rows of 8 dots from the top, the leftmost dot the highest bit.
const characterSet = new Map([
    [0, [0x00, 0x36, 0x7f, 0x7f, 0x3e, 0x1c, 0x08, 0x00]], // heart
    [1, [0x18, 0x18, 0x18, 0x1f, 0x1f, 0x18, 0x18, 0x18]],
    [2, [0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03]],
    [3, [0x18, 0x18, 0x18, 0xf8, 0xf8, 0x00, 0x00, 0x00]],
    [4, [0x18, 0x18, 0x18, 0xf8, 0xf8, 0x18, 0x18, 0x18]],
    [5, [0x00, 0x00, 0x00, 0xf8, 0xf8, 0x18, 0x18, 0x18]],
    [6, [0x03, 0x07, 0x0e, 0x1c, 0x38, 0x70, 0xe0, 0xc0]],
    [7, [0xc0, 0xe0, 0x70, 0x38, 0x1c, 0x0e, 0x07, 0x03]],
    [8, [0x01, 0x03, 0x07, 0x0f, 0x1f, 0x3f, 0x7f, 0xff]],
    [9, [0x00, 0x00, 0x00, 0x00, 0x0f, 0x0f, 0x0f, 0x0f]],
    [10, [0x80, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe, 0xff]],
    [11, [0x0f, 0x0f, 0x0f, 0x0f, 0x00, 0x00, 0x00, 0x00]],
    [12, [0xf0, 0xf0, 0xf0, 0xf0, 0x00, 0x00, 0x00, 0x00]],
    [13, [0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00]],
    [14, [0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff]],
    [15, [0x00, 0x00, 0x00, 0x00, 0xf0, 0xf0, 0xf0, 0xf0]],
    [16, [0x00, 0x1c, 0x1c, 0x77, 0x77, 0x08, 0x1c, 0x00]], // club
    [17, [0x00, 0x00, 0x00, 0x1f, 0x1f, 0x18, 0x18, 0x18]],
    [18, [0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00]],
    [19, [0x18, 0x18, 0x18, 0xff, 0xff, 0x18, 0x18, 0x18]],
    [20, [0x00, 0x00, 0x3c, 0x7e, 0x7e, 0x7e, 0x3c, 0x00]], // ball
    [21, [0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff]],
    [22, [0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0]],
    [23, [0x00, 0x00, 0x00, 0xff, 0xff, 0x18, 0x18, 0x18]],
    [24, [0x18, 0x18, 0x18, 0xff, 0xff, 0x00, 0x00, 0x00]],
    [25, [0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0]],
    [26, [0x18, 0x18, 0x18, 0x1f, 0x1f, 0x00, 0x00, 0x00]],
    [27, [0x78, 0x60, 0x78, 0x60, 0x7e, 0x18, 0x1e, 0x00]], // escape
    [28, [0x00, 0x18, 0x3c, 0x7e, 0x18, 0x18, 0x18, 0x00]], // up
    [29, [0x00, 0x18, 0x18, 0x18, 0x7e, 0x3c, 0x18, 0x00]], // down
    [30, [0x00, 0x18, 0x30, 0x7e, 0x30, 0x18, 0x00, 0x00]], // left
    [31, [0x00, 0x18, 0x0c, 0x7e, 0x0c, 0x18, 0x00, 0x00]], // right
    [96, [0x00, 0x18, 0x3c, 0x7e, 0x7e, 0x3c, 0x18, 0x00]], // diamond
    [123, [0x00, 0x18, 0x3c, 0x7e, 0x7e, 0x18, 0x3c, 0x00]], // spade
    [124, [0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18]],
    [125, [0x00, 0x7e, 0x78, 0x7c, 0x6e, 0x66, 0x06, 0x00]], // clear screen
    [126, [0x08, 0x18, 0x38, 0x78, 0x38, 0x18, 0x08, 0x00]], // back space
    [127, [0x10, 0x18, 0x1c, 0x1e, 0x1c, 0x18, 0x10, 0x00]], // tab
]);


// Each logical line's rows, each row's cells in order: the box of each character of a text run and
// of each drawn cell, with the byte it stands for.
function grid() {
    const box = (rect) => ({ left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom });
    const cellsOf = (node, cells) => {
        for (const child of node.childNodes) {
            if (child.nodeType === Node.TEXT_NODE) {
                for (let at = 0; at < child.length; ++at) {
                    if (child.data[at] === '\n') continue;
                    const range = document.createRange();
                    range.setStart(child, at);
                    range.setEnd(child, at + 1);
                    cells.push({ text: child.data[at], ...box(range.getBoundingClientRect()) });
                }
            } else if (child.classList.contains('g')) {
                cells.push({ text: child.textContent, name: child.getAttribute('aria-label'), title: child.title,
                    byte: Number(child.className.match(/\bb(\d+)/)?.[1]), ...box(child.getBoundingClientRect()) });
            } else {
                cellsOf(child, cells);
            }
        }
        return cells;
    };
    const preview = document.getElementById('preview');
    const style = getComputedStyle(preview);
    const outer = preview.getBoundingClientRect();
    return {
        preview: box(outer),
        content: outer.left + preview.clientLeft + parseFloat(style.paddingLeft),
        lines: [...preview.querySelectorAll('.line')].map((line) => ({
            ...box(line.getBoundingClientRect()),
            rows: [...line.querySelectorAll('.row')].map((row) => ({ ...box(row.getBoundingClientRect()), cells: cellsOf(row, []) })),
        })),
    };
}

// Whether the pixel of a PNG screenshot at x, y is lit: nearer the Atari's text colour (#c8e0ff)
// than its screen's (#1f4fa8), as the light scheme has them.
function litPixels(png) {
    const { width, channels, pixels } = readPng(png);
    const between = (0xc8 + 0xe0 + 0xff + 0x1f + 0x4f + 0xa8) / 2;
    return (x, y) => {
        const pixel = (Math.floor(y) * width + Math.floor(x)) * channels;
        return pixels[pixel] + pixels[pixel + 1] + pixels[pixel + 2] > between;
    };
}

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 0.05, `${what}: ${actual}, not ${expected}`);

// Every cell of a row is one cell wide, each where the one before it ends.
function checkRow(row, left, width) {
    row.cells.forEach((cell, column) => {
        near(cell.right - cell.left, width, `the width of cell ${column} (${cell.text})`);
        near(cell.left, left + column * width, `the left of cell ${column} (${cell.text})`);
    });
}

// Drops the file and presses its Preview: a file that reads as no text is not previewed by itself,
// and one that is not Atari text is converted anyway first.
async function showPreview(tab, name, bytes) {
    await drop(tab, [[name, bytes]]);
    await tab.waitForFunction(() => document.getElementById('status').textContent);
    const at = `li[data-name="${name}"]`;
    if (await tab.$(`${at}[data-state="flagged"]`)) await convertAnyway(tab, at);
    await tab.click(`${at} button[aria-label^="Preview"]`);
    // The press moves the focus to the title once its preview is drawn; a text's own preview,
    // drawn when its drop ended, may come before it.
    await tab.waitForFunction(() => document.activeElement.id === 'preview-title');
    await tab.waitForFunction((title) => document.getElementById('preview-title').textContent === title, {}, `Preview of ${name}`);
    await inSight(tab);
}

// The preview scrolled into sight and drawn there: out of sight, its lines are not laid out.
const inSight = (tab) => tab.$eval('#preview', (pre) => {
    pre.scrollIntoView({ block: 'nearest' });
    return new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
});

eachBrowser((browser, name) => {
    test('all 256 bytes: one cell each, rows that join, each dot where the Atari drew it', async () => {
        const { tab, requests } = await openPage(browser, page);
        await tab.setViewport({ width: 1000, height: 900, deviceScaleFactor: 1 });
        await showPreview(tab, 'ALL.BIN', allBytes);
        const { lines } = await tab.evaluate(grid);

        // The end of line (155) ends the first line; every other byte is one cell, on one row.
        const lineCells = lines.map((line) => ({ cells: line.rows.flatMap((row) => row.cells) }));
        assert.deepEqual(lineCells.map((line) => line.cells.length), [155, 100]);
        const cells = lineCells.flatMap((line) => line.cells);
        const width = cells[0].right - cells[0].left;
        const height = lines[0].bottom - lines[0].top;
        near(width, height, 'the cell is square');
        lineCells.forEach((line) => checkRow(line, cells[0].left, width));
        near(lines[1].top, lines[0].bottom, 'the second line starts where the first ends');
        near(lines[1].bottom - lines[1].top, height, 'the height of the second line');
        const [scrolled, shown] = await tab.$eval('#preview', (pre) => [pre.scrollWidth, pre.clientWidth]);
        assert.ok(scrolled > 155 * width && shown < 155 * width, `the first line scrolls into sight: ${scrolled} of ${shown} pixels`);
        for (const cell of cells.filter((shown) => shown.byte >= 0)) {
            near(cell.top, lines[cell.byte < 155 ? 0 : 1].top, `the top of byte ${cell.byte}`);
            near(cell.bottom - cell.top, height, `the height of byte ${cell.byte}`);
        }

        // The control codes: one glyph each, named as listings named them, in inverse from 156; the
        // page takes the names from the Atari module, as the Unicode form spells them.
        const byte = (value) => cells[value < 155 ? value : value - 1];
        for (const [value, named] of [[27, '{ESC}'], [28, '{UP}'], [125, '{CLEAR}'], [126, '{BACK S}'], [127, '{TAB}'], [156, '{DEL LINE}'], [254, '{DELETE}'], [255, '{INSERT}']]) {
            assert.deepEqual([byte(value).byte, byte(value).name, byte(value).title], [value, named, named], `byte ${value}`);
        }
        // Inverse video is said to start and end, with each stretch of it in a row.
        const said = await tab.$$eval('#preview .inverse', (spans) => spans.map((span) =>
            [getComputedStyle(span, '::before').content, [...span.textContent].length, getComputedStyle(span, '::after').content]));
        assert.deepEqual(said, [24, 3, 38, 38, 24].map((length) => ['"" / "inverse: "', length, '"" / " end inverse"']));
        if (name === 'chromium') {
            const tree = await tab.accessibility.snapshot({ root: await tab.$('#preview'), interestingOnly: false });
            const names = [];
            const walk = (node) => {
                names.push(node.name?.trim());
                node.children?.forEach(walk);
            };
            walk(tree);
            for (const words of ['{CLEAR}', '{ESC}', '{INSERT}', 'inverse:', 'end inverse']) {
                assert.ok(names.includes(words), `a screen reader reads ${words}`);
            }
        }

        // On the screen, each drawn byte's dots are lit as the character set has them, the others
        // dark; in inverse video the other way round. The page draws every character of the table.
        for (const view of ['lines', 'screen']) {
            await tab.click(`#preview-${view}`);
            const shot = join(output, `preview-${view}-${name}.png`);
            await (await tab.$('#preview')).screenshot({ path: shot });
            if (view === 'lines') continue;
            const { preview, lines: rows } = await tab.evaluate(grid);
            const lit = litPixels(readFileSync(shot));
            const drawn = rows.flatMap((line) => line.rows.flatMap((row) => row.cells)).filter((cell) => cell.byte >= 0);
            assert.deepEqual([...new Set(drawn.map((cell) => cell.byte & 0x7f))].sort((a, b) => a - b), [...characterSet.keys()]);
            assert.equal(drawn.length, 2 * characterSet.size - 1, 'every drawn byte but the end of line, 155');
            for (const cell of drawn) {
                const dots = characterSet.get(cell.byte & 0x7f).map((bits) => (cell.byte & 0x80 ? ~bits & 0xff : bits));
                const shown = dots.map((_, y) => [...Array(8).keys()].reduce((bits, x) => bits
                    | (lit(cell.left - preview.left + (x + 0.5) * width / 8, cell.top - preview.top + (y + 0.5) * height / 8) ? 0x80 >> x : 0), 0));
                assert.deepEqual(shown, dots, `the dots of byte ${cell.byte}`);
            }
        }
        assert.deepEqual(requests, []);
    });

    test('the preview opens in its row, where the person is, and Close or Escape go back to the row', async () => {
        const { tab } = await openPage(browser, page);
        await tab.setViewport({ width: 800, height: 600 });
        const texts = Array.from({ length: 30 }, (_, at) => [`T${String(at).padStart(2, '0')}.LST`, Buffer.from(`10 REM TEXT ${at}\x9b`, 'latin1')]);
        await drop(tab, texts);
        // The one that the page opens by itself is in sight, in the first text's row.
        await tab.waitForSelector('#preview-section:not([hidden])');
        const place = () => tab.evaluate(() => {
            const section = document.getElementById('preview-section');
            const { top, bottom } = section.getBoundingClientRect();
            return { row: section.parentElement.dataset.name, after: section.previousElementSibling.className, top, bottom, height: innerHeight, scrolled: scrollY };
        });
        const first = await place();
        assert.deepEqual([first.row, first.after], ['T00.LST', 'actions']);
        assert.ok(first.top < first.height && first.bottom > 0, `the preview is in sight: ${first.top} to ${first.bottom}`);

        for (const [how, close] of [['Escape', () => tab.keyboard.press('Escape')], ['Close', () => tab.click('#preview-close')]]) {
            const button = `li[data-name="T20.LST"] button[aria-label="Preview T20.LST"]`;
            await tab.$eval(button, (pressed) => pressed.scrollIntoView({ block: 'center' }));
            const before = await tab.evaluate(() => scrollY);
            await tab.focus(button);
            await tab.keyboard.press('Enter');
            await tab.waitForFunction(() => document.activeElement.id === 'preview-title'
                && document.getElementById('preview-title').textContent === 'Preview of T20.LST');
            const opened = await place();
            assert.deepEqual([opened.row, opened.after], ['T20.LST', 'actions'], how);
            assert.ok(opened.top >= -1 && opened.top < opened.height, `${how}: the heading is in sight at ${opened.top}`);
            assert.ok(Math.abs(opened.scrolled - before) < opened.height, `${how}: the page moved ${opened.scrolled - before} pixels`);
            assert.equal(await tab.$eval(button, (pressed) => pressed.getAttribute('aria-expanded')), 'true', how);
            await close();
            assert.deepEqual(await tab.evaluate(() => [document.getElementById('preview-section').hidden,
                document.activeElement.getAttribute('aria-label'), document.activeElement.getAttribute('aria-expanded')]),
            [true, 'Preview T20.LST', 'false'], how);
        }
    });

    test('letters fill their cells, centred, so that words read as words, in normal and inverse video', async () => {
        const { tab } = await openPage(browser, page);
        await tab.setViewport({ width: 1000, height: 600, deviceScaleFactor: 1 });
        const word = 'FastBasic';
        await showPreview(tab, 'WORDS.LST', [...Buffer.from(word), 155, ...Buffer.from(word).map((byte) => byte | 0x80), 155]);
        const { preview, lines } = await tab.evaluate(grid);
        const shot = join(output, `preview-words-${name}.png`);
        await (await tab.$('#preview')).screenshot({ path: shot });
        const lit = litPixels(readFileSync(shot));
        lines.forEach((line, inverse) => {
            const cells = line.rows[0].cells;
            assert.equal(cells.map((cell) => cell.text).join(''), word);
            const width = cells[0].right - cells[0].left;
            const dot = width / 8;
            // Each letter's ink: the first and last columns of its cell with a pixel of the text's colour.
            const inks = cells.map((cell) => {
                const columns = [];
                for (let x = Math.ceil(cell.left); x < cell.right; ++x) {
                    for (let y = Math.ceil(line.top); y < line.bottom; ++y) {
                        if (lit(x - preview.left, y - preview.top) !== Boolean(inverse)) {
                            columns.push(x);
                            break;
                        }
                    }
                }
                return { cell, first: columns[0], last: columns.at(-1) + 1 };
            });
            // The word's ink spans as many cells as it has letters, each letter centred in its cell
            // within a dot, and they fill 5 dots of 8 or more, where the Atari's fill 6 or 7.
            const what = `${word}${inverse ? ' in inverse video' : ''}`;
            const spanned = (inks.at(-1).last - inks[0].first) / width;
            assert.ok(spanned > cells.length - 1 && spanned <= cells.length, `${what} spans ${spanned} cells`);
            const filled = inks.reduce((sum, { first, last }) => sum + last - first, 0) / inks.length / dot;
            assert.ok(filled >= 5, `${what}: its letters fill ${filled} dots of 8`);
            for (const { cell, first, last } of inks) {
                const off = (first + last) / 2 - (cell.left + cell.right) / 2;
                assert.ok(Math.abs(off) <= dot, `${cell.text} of ${what}: ${off / dot} dots off the cell's centre`);
            }
        });
    });

    test('the 40-column view wraps a logical line every 38 characters, inside the margins', async () => {
        const { tab, requests } = await openPage(browser, page);
        await tab.setViewport({ width: 320, height: 640 });
        const long = Uint8Array.from({ length: 100 }, (_, at) => (at === 50 ? 125 : 0x41 + (at % 26)));
        await showPreview(tab, 'LONG.LST', [...long, 155, ...Buffer.from('NEXT'), 155]);
        // From the keyboard: the arrow moves from the one view to the other.
        await tab.focus('#preview-lines');
        await tab.keyboard.press('ArrowRight');
        assert.equal(await tab.evaluate(() => document.activeElement.id), 'preview-screen');
        assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'nothing wider than the screen');
        // Scrolled to its left edge, the preview's first column is where its content starts.
        await inSight(tab);
        const { content, lines } = await tab.evaluate(grid);
        assert.deepEqual(lines.map((line) => line.rows.map((row) => row.cells.length)), [[38, 38, 24], [4]]);
        const rows = lines.flatMap((line) => line.rows);
        const width = rows[0].cells[0].right - rows[0].cells[0].left;
        rows.forEach((row, at) => {
            checkRow(row, content + 2 * width, width);
            near(row.top, rows[0].top + at * width, `the top of row ${at}`);
        });
        assert.equal(rows[1].cells[50 - 38].name, '{CLEAR}');
        assert.equal(await tab.$eval('#preview', (pre) => pre.textContent), `${Buffer.from(long).toString('latin1').replace('}', '↰')}\nNEXT\n`);
        await (await tab.$('#preview')).screenshot({ path: join(output, `preview-40-${name}.png`) });
        // Wider than the phone, it says how to scroll it, and the way it says works.
        assert.ok(await tab.$eval('#preview', (pre) => pre.scrollWidth > pre.clientWidth));
        assert.match(await tab.$eval('#preview-scrolls', (p) => (p.checkVisibility() ? p.textContent : '')), /scrolls sideways.*arrow keys/);
        await tab.focus('#preview');
        await tab.keyboard.press('ArrowRight');
        await tab.waitForFunction(() => document.getElementById('preview').scrollLeft > 0);

        for (const scheme of ['light', 'dark']) {
            await colourScheme(tab, name, scheme);
            assert.deepEqual(await accessibilityFindings(tab), [], scheme);
        }
        assert.deepEqual(requests, []);
    });
});
