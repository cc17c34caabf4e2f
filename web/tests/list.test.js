// A big drop found in a second, in each browser: loose files apart from the disks, disks that fold
// (folded from the start when more than a few are listed, their rows drawn when first unfolded),
// the search box, the status's counts that show just their rows, a drop of a few hundred disks
// that keeps answering, the list as one tab stop with its rows named, and axe-core in each state.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { accessibilityFindings, colourScheme, drop, openPage } from './browsers.js';
import { eachBrowser } from './each-browser.js';
import { output, page, sampleWriter } from './environment.js';

mkdirSync(output, { recursive: true });
const samples = mkdtempSync(join(output, 'samples-'));
execFileSync(sampleWriter, [samples]);
const disk = (name) => readFileSync(join(samples, 'disks', name));
const program = (name) => readFileSync(join(samples, 'programs', name));
// A boot disk with no DOS, which the page does not read: an ATR header and 720 empty sectors.
const boot = new Uint8Array(16 + 720 * 128);
boot.set([0x96, 0x02, 0x80, 0x16, 0x80, 0x00]);

const settled = (tab) => tab.waitForFunction(() => document.getElementById('summary').textContent);
const names = (tab, group) => tab.$$eval(`${group} > li`, (rows) => rows.map((li) => li.dataset.name));
// The rows that show, by name, each a disk's files' own rows under it.
const shownRows = (tab) => tab.$$eval('#files > li, #disks > li', (rows) => rows.filter((li) => li.checkVisibility())
    .map((li) => [li.dataset.name, ...[...li.querySelectorAll(':scope > .files > li')].filter((each) => each.checkVisibility()).map((each) => each.dataset.name)]));
const disksOf = (count, name = (at) => `DISK${String(at).padStart(3, '0')}.ATR`) => Array.from({ length: count }, (_, at) => [name(at), disk('dos20s.atr')]);
const fold = (image) => `li[data-name="${image}"] > .actions > button.fold`;
const expanded = (tab, image) => tab.$eval(fold(image), (button) => button.getAttribute('aria-expanded'));
const drawn = (tab) => tab.$$eval('#disks li li', (rows) => rows.length);

async function typeInSearch(tab, text) {
    await tab.focus('#search');
    for (const key of text) await tab.keyboard.press(key);
}

eachBrowser((browser, name) => {
    test('loose files are a group of their own, apart from the disks and zips, each under its heading', async () => {
        const { tab } = await openPage(browser, page);
        await drop(tab, [['SpartaDOS 3.2g.atr', disk('spartados.atr')], ['TEXTSCRL.BAS', program('HELLO.BAS')], ['ABC.LST', program('HELLO.LST')], ['boot.atr', boot]]);
        await settled(tab);
        assert.deepEqual(await names(tab, '#files'), ['ABC.LST', 'TEXTSCRL.BAS']);
        assert.deepEqual(await names(tab, '#disks'), ['SpartaDOS 3.2g.atr', 'boot.atr']);
        assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('#list > *')].filter((each) => each.checkVisibility())
            .map((each) => each.id)), ['files-title', 'files', 'disks-title', 'disks']);
        // A few disks start unfolded, their files drawn.
        assert.equal(await expanded(tab, 'SpartaDOS 3.2g.atr'), 'true');
        assert.equal(await tab.$eval('li[data-name="SpartaDOS 3.2g.atr"] li[data-name="README.TXT"]', (li) => li.dataset.state), 'converted');
    });

    test('more than a few disks start folded, their files drawn when first unfolded, and fold again', async () => {
        const { tab } = await openPage(browser, page);
        await drop(tab, disksOf(3));
        await settled(tab);
        assert.deepEqual(await Promise.all(['DISK000.ATR', 'DISK002.ATR'].map((image) => expanded(tab, image))), ['true', 'true']);
        assert.equal(await drawn(tab), 15);
        // Two more: the fourth comes unfolded, then with the fifth all five fold, those that
        // started unfolded too; the fifth draws no rows.
        await drop(tab, disksOf(2, (at) => `MORE${at}.ATR`));
        await settled(tab);
        assert.deepEqual(await Promise.all(['DISK000.ATR', 'MORE0.ATR', 'MORE1.ATR'].map((image) => expanded(tab, image))), ['false', 'false', 'false']);
        assert.equal(await drawn(tab), 20);
        assert.equal(await tab.$$eval('li[data-name="MORE1.ATR"] li', (rows) => rows.length), 0);
        assert.deepEqual((await shownRows(tab)).map((row) => row.length), [1, 1, 1, 1, 1]);
        await tab.click(fold('MORE1.ATR'));
        assert.equal(await expanded(tab, 'MORE1.ATR'), 'true');
        assert.deepEqual(await tab.$$eval('li[data-name="MORE1.ATR"] li', (rows) => rows.map((li) => [li.dataset.name, li.dataset.state])),
            [['EMPTY.TXT', 'empty'], ['ONE.LST', 'flagged'], ['MANY.LST', 'converted'], ['GAME.BAS', 'flagged'], ['GAME.COM', 'flagged']]);
        assert.equal(await tab.$eval('li[data-name="MORE1.ATR"] li[data-name="MANY.LST"] a[download]', (a) => a.download), 'MANY.LST (5).txt');
        await tab.click(fold('MORE1.ATR'));
        assert.deepEqual(await tab.evaluate(() => [document.activeElement.getAttribute('aria-label'), document.querySelector('li[data-name="MORE1.ATR"] > ul').checkVisibility()]),
            ['Files on MORE1.ATR', false]);
    });

    test('the search box filters by name and by kind as one types, and says how many it shows', async () => {
        const { tab } = await openPage(browser, page);
        await drop(tab, [...disksOf(5), ['SpartaDOS.atr', disk('spartados.atr')], ['MANY.LST', program('HELLO.LST')], ['TEXTSCRL.BAS', program('HELLO.BAS')]]);
        await settled(tab);
        const total = 2 + 5 * 5 + 6;
        await tab.click(fold('SpartaDOS.atr'));
        // A name: the loose file and each disk's file of that name; a folded disk counts its own.
        const cases = [
            ['many', [['MANY.LST'], ...Array.from({ length: 5 }, (_, at) => [`DISK00${at}.ATR`])], 6, ', 1 shown'],
            // A folder shows while a file that it holds does.
            ['old', [['SpartaDOS.atr', 'GAMES', 'OLD', 'OLD.LST']], 1, ', 1 shown'],
            // A kind's words: the SAVEd programs.
            ['saved basic', [['TEXTSCRL.BAS']], 1, undefined],
            ['nothing like it', [], 0, undefined],
        ];
        for (const [query, rows, count, counted] of cases) {
            await tab.evaluate(() => {
                document.getElementById('search').value = '';
            });
            await typeInSearch(tab, query);
            assert.deepEqual(await shownRows(tab), rows, query);
            assert.equal(await tab.$eval('#shown', (span) => span.textContent), `Showing ${count} of ${total} files.`, query);
            if (counted) assert.equal(await tab.$eval(`li[data-name="${rows.at(-1)[0]}"] > span:nth-of-type(2)`, (span) => span.textContent), counted);
        }
        // Emptied, it shows everything again; Show all does the same.
        await tab.evaluate(() => {
            const search = document.getElementById('search');
            search.value = '';
            search.dispatchEvent(new Event('input'));
        });
        assert.equal((await shownRows(tab)).length, 8);
        assert.equal(await tab.$eval('#shown', (span) => span.textContent), '');
    });

    test('each count of the status shows just its rows, and the summary stays', async () => {
        const { tab } = await openPage(browser, page);
        await drop(tab, [['boot.atr', boot], ['damaged.atr', disk('damaged.atr')], ['GAME.COM', Uint8Array.from([255, 255, 0, 32, 1, 32, 155, 127])], ['HELLO.LST', program('HELLO.LST')]]);
        await settled(tab);
        const summary = '1 of 7 converted, 4 not text, 1 empty, 1 damaged, 1 disk image not read. Download each file from its row.';
        assert.equal(await tab.$eval('#summary', (span) => span.textContent), summary);
        const counts = await tab.$$eval('#summary button', (buttons) => buttons.map((button) => [button.textContent, button.getAttribute('aria-label')]));
        assert.deepEqual(counts.map(([text]) => text), ['1 of 7 converted', '4 not text', '1 empty', '1 damaged', '1 disk image not read']);
        assert.equal(counts[3][1], 'Show only these: 1 damaged');
        const cases = [
            ['1 damaged', [['damaged.atr', 'MANY.LST']], 'Showing 1 of 7 files.'],
            ['1 disk image not read', [['boot.atr']], 'Showing 0 of 7 files.'],
            ['4 not text', [['GAME.COM'], ['damaged.atr', 'ONE.LST', 'GAME.BAS', 'GAME.COM']], 'Showing 4 of 7 files.'],
        ];
        for (const [count, rows, said] of cases) {
            await tab.evaluate((text) => [...document.querySelectorAll('#summary button')].find((button) => button.textContent === text).click(), count);
            assert.deepEqual(await shownRows(tab), rows, count);
            assert.deepEqual(await tab.evaluate(() => [document.getElementById('shown').textContent, document.activeElement.id]), [said, 'show-all']);
            assert.equal(await tab.$eval('#summary', (span) => span.textContent), summary);
        }
        await tab.click('#show-all');
        assert.deepEqual((await shownRows(tab)).map((row) => row.length), [1, 1, 1, 6]);
        assert.equal(await tab.evaluate(() => document.activeElement.id), 'search');
    });

    test('a drop of 300 disks keeps answering: the search at each keystroke, and the rows of a disk when it is unfolded', async () => {
        const { tab } = await openPage(browser, page);
        await drop(tab, [...disksOf(300), ['HELLO.LST', program('HELLO.LST')]]);
        await tab.waitForFunction(() => document.getElementById('summary').textContent, { timeout: 120000 });
        assert.equal(await tab.$eval('#summary', (span) => span.textContent).then((text) => text.split('.')[0]), '301 of 1,501 converted, 900 not text, 300 empty');
        // Only the four disks that came first were drawn, before the fifth folded them.
        assert.equal(await drawn(tab), 20);
        await typeInSearch(tab, 'hel');
        assert.deepEqual(await shownRows(tab), [['HELLO.LST']]);
        await typeInSearch(tab, 'x');
        assert.deepEqual(await shownRows(tab), []);
        await tab.evaluate(() => {
            const search = document.getElementById('search');
            search.value = 'DISK299';
            search.dispatchEvent(new Event('input'));
        });
        assert.deepEqual(await shownRows(tab), [['DISK299.ATR']]);
        await tab.click(fold('DISK299.ATR'));
        assert.equal(await drawn(tab), 25);
        assert.deepEqual((await shownRows(tab))[0].slice(1), ['EMPTY.TXT', 'ONE.LST', 'MANY.LST', 'GAME.BAS', 'GAME.COM']);
    });

    test('the list is one tab stop, a row at a time, with each row\'s actions reached by the arrow keys, and each row named', async (t) => {
        const { tab } = await openPage(browser, page);
        await drop(tab, [['dos20s.atr', disk('dos20s.atr')], ['GAME.COM', Uint8Array.from([255, 255, 0, 32, 1, 32, 155, 127])], ['HELLO.LST', program('HELLO.LST')]]);
        await settled(tab);
        await tab.click('#preview-close');
        const focused = () => tab.evaluate(() => {
            const at = document.activeElement;
            return at.id || (at.tagName === 'LI' ? at.getAttribute('aria-label') : at.textContent);
        });
        const labels = await tab.$$eval('.list .files > li', (rows) => rows.map((li) => li.getAttribute('aria-label')));
        assert.deepEqual(labels, ['GAME.COM, machine-language program, not converted', 'HELLO.LST, Atari text, converted',
            'dos20s.atr, Atari DOS 2 (2.0S or 2.5) disk, single density, 5 files, unfolded',
            'EMPTY.TXT, empty', 'ONE.LST, data, not text, not converted', 'MANY.LST, Atari text, converted',
            'GAME.BAS, data, not text, not converted', 'GAME.COM, machine-language program, not converted']);
        // Tab comes to the list once, on the row last used (closing the preview put the focus back on
        // its row's Preview button), and leaves it with the next press.
        await tab.focus('#make-disk');
        const stops = [];
        for (let presses = 0; presses < 3; ++presses) {
            await tab.keyboard.press('Tab');
            stops.push(await focused());
        }
        assert.deepEqual(stops.slice(0, 2), ['Zip all 2 converted files as harlune.zip', labels[1]]);
        assert.equal(await tab.evaluate(() => document.getElementById('list').contains(document.activeElement)), false);
        await tab.focus('.list .files > li');
        // Down goes through every row, End to the last, Home to the first.
        const visited = [await focused()];
        for (let presses = 1; presses < labels.length; ++presses) {
            await tab.keyboard.press('ArrowDown');
            visited.push(await focused());
        }
        assert.deepEqual(visited, labels);
        await tab.keyboard.press('Home');
        assert.equal(await focused(), labels[0]);
        await tab.keyboard.press('End');
        assert.equal(await focused(), labels.at(-1));
        // Right reaches each action of the row in turn; Escape goes back to the row.
        await tab.focus('li[data-name="HELLO.LST"]');
        const actions = await tab.$$eval('li[data-name="HELLO.LST"] > .actions > :is(a, button)', (found) => found.map((each) => each.textContent));
        const reached = [];
        for (const _ of actions) {
            await tab.keyboard.press('ArrowRight');
            reached.push(await focused());
        }
        assert.deepEqual(reached, actions);
        assert.deepEqual(actions, ['Download HELLO.LST.txt', 'Preview', 'Download HELLO.LST.utf8.txt', 'To Atari']);
        await tab.keyboard.press('Home');
        assert.equal(await focused(), actions[0]);
        await tab.keyboard.press('Escape');
        assert.equal(await focused(), labels[1]);
        // Enter opens the preview of a file's row, and folds or unfolds a disk's; Left folds, Right unfolds.
        await tab.keyboard.press('Enter');
        await tab.waitForFunction(() => document.activeElement.id === 'preview-title');
        await tab.focus('li[data-name="dos20s.atr"]');
        const folding = () => tab.evaluate(() => [document.activeElement.getAttribute('aria-label').split(', ').at(-1),
            document.querySelector('li[data-name="dos20s.atr"] > ul').checkVisibility()]);
        for (const [key, state] of [['Enter', ['folded', false]], ['ArrowRight', ['unfolded', true]], ['ArrowLeft', ['folded', false]]]) {
            await tab.keyboard.press(key);
            assert.deepEqual(await folding(), state, key);
        }
        // The accessibility tree names each row.
        if (name !== 'chromium') return t.skip(`${name === 'firefox' ? 'Puppeteer reads no accessibility tree over WebDriver BiDi' : 'WebDriver reads no accessibility tree'}`);
        const tree = await tab.accessibility.snapshot({ interestingOnly: false });
        const named = [];
        const walk = (node) => {
            if (node.role === 'listitem' && node.name) named.push(node.name);
            node.children?.forEach(walk);
        };
        walk(tree);
        const shown = await tab.$$eval('.list .files > li', (rows) => rows.filter((li) => li.checkVisibility()).map((li) => li.getAttribute('aria-label')));
        assert.deepEqual(named.filter((each) => shown.includes(each)), shown);
    });

    test('no accessibility violation searched, folded, unfolded and with a count\'s rows, at 320 px, light and dark', async () => {
        const { tab } = await openPage(browser, page);
        await tab.setViewport({ width: 320, height: 640 });
        await drop(tab, [...disksOf(5), ['damaged.atr', disk('damaged.atr')], ['HELLO.LST', program('HELLO.LST')]]);
        await settled(tab);
        const states = [
            ['folded', () => {}],
            ['unfolded', () => tab.click(fold('damaged.atr'))],
            ['searched', () => typeInSearch(tab, 'many')],
            ['a count\'s rows', () => tab.evaluate(() => [...document.querySelectorAll('#summary button')].find((button) => /damaged/.test(button.textContent)).click())],
        ];
        for (const [state, reach] of states) {
            await reach();
            assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${state}: nothing wider than the screen`);
            for (const scheme of ['light', 'dark']) {
                await colourScheme(tab, name, scheme);
                assert.deepEqual(await accessibilityFindings(tab), [], `${state}, ${scheme}`);
            }
            await colourScheme(tab, name, 'light');
        }
        await tab.screenshot({ path: join(output, `list-320-${name}.png`), fullPage: true });
    });
});
