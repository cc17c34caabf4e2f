// Debian's Chromium and Firefox ESR, driven by puppeteer-core, and WebKitGTK's MiniBrowser,
// through WebDriver (webkit.js): nothing downloads a browser, and none reaches for the network (no
// updates, no sync, a fresh profile each run).
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { launchWebKit, missing as webkitMissing } from './webkit.js';

// axe-core's script, which a test runs in the page to check its accessibility.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The browsers that the tests run in, as Debian installs them: how each is launched with a fresh
// profile (and downloads, where the browser keeps them), and, for one that downloads into a folder
// of each tab's own, how a tab is pointed at its folder. WebKit's tabs are WebDriver's (webkit.js),
// each with a downloads folder of its own; missing says why an engine cannot run here.
const engines = {
    chromium: {
        options: (profile) => ({
            browser: 'chrome',
            executablePath: '/usr/bin/chromium',
            headless: true,
            userDataDir: profile,
            args: [
                ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-default-apps', '--disable-gpu',
            ],
        }),
        async downloadInto(tab, folder) {
            const session = await tab.createCDPSession();
            await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
        },
    },
    firefox: {
        options: (profile, downloads) => ({
            browser: 'firefox',
            executablePath: '/usr/bin/firefox-esr',
            headless: true,
            userDataDir: profile,
            extraPrefsFirefox: {
                'browser.download.dir': downloads,
                'browser.download.folderList': 2,
                'browser.download.useDownloadDir': true,
                'browser.download.always_ask_before_handling_new_types': false,
            },
        }),
    },
    webkit: { missing: webkitMissing },
};

export const browsers = Object.keys(engines);
// Why the engine named cannot run here; undefined when it can.
export const missingEngine = (name) => engines[name].missing;

// name is one of browsers; the profile and downloads go in a new folder under output.
export async function launch(name, output) {
    mkdirSync(output, { recursive: true });
    if (name === 'webkit') return { name, browser: await launchWebKit(output), output };
    const profile = mkdtempSync(join(output, `${name}-profile-`));
    const downloads = mkdtempSync(join(output, `${name}-downloads-`));
    const browser = await puppeteer.launch(engines[name].options(profile, downloads));
    return { name, browser, downloads, output };
}

// A fresh tab on the page, ready to convert, that records every request other than the page's
// own load. before runs in the page before its own script, given args. Chromium downloads into a
// folder of the tab's own, where a name taken is replaced; Firefox into the browser's, where it
// gets a new name. In WebKit, before runs once the page is ready, which serves a hook of what the
// page does only when it acts (a test whose hook must come first leaves WebKit out), and requests
// and errors are not seen: there the page's policy, which allows no request, stands alone.
export async function openPage({ name, browser, downloads: browserDownloads, output }, page, before, ...args) {
    const pageUrl = pathToFileURL(page).href;
    if (name === 'webkit') {
        const downloads = mkdtempSync(join(output, `${name}-downloads-`));
        const tab = await browser.newPage(downloads);
        await tab.goto(pageUrl);
        await tab.waitForSelector('html[data-ready]');
        if (before) await tab.evaluate(before, ...args);
        return { tab, requests: [], errors: [], downloads };
    }
    const { downloadInto } = engines[name];
    const downloads = downloadInto ? mkdtempSync(join(output, `${name}-downloads-`)) : browserDownloads;
    const tab = await browser.newPage();
    const requests = [];
    const errors = [];
    tab.on('request', (request) => {
        if (request.url() !== pageUrl) requests.push(request.url());
    });
    tab.on('pageerror', (error) => errors.push(error.message));
    if (downloadInto) await downloadInto(tab, downloads);
    if (before) await tab.evaluateOnNewDocument(before, ...args);
    await tab.goto(pageUrl);
    await tab.waitForSelector('html[data-ready]');
    return { tab, requests, errors, downloads };
}

// Clicks what click clicks and waits for the download it starts; its path. Chromium replaces a
// file of the same name, which then counts as new. Headless Chromium now and then drops a
// download started soon after another, without a word: a click that starts nothing in five
// seconds is made once more, as a person would. WebKit writes a download under its own name as it
// comes: a file is whole once it is seen twice the same.
export async function download(downloads, click) {
    // A file renamed between listing and looking has no stamp, and is left out.
    const stamps = () => new Map(readdirSync(downloads)
        .map((file) => [file, statSync(join(downloads, file), { throwIfNoEntry: false })])
        .filter(([, stat]) => stat !== undefined)
        .map(([file, stat]) => [file, `${stat.mtimeMs} ${stat.size}`]));
    const before = stamps();
    await click();
    let seen;
    for (let tries = 0; tries < 300; ++tries) {
        const changed = [...stamps()].filter(([file, stamp]) => before.get(file) !== stamp);
        const partial = changed.some(([file]) => /\.(crdownload|part)$/.test(file));
        if (changed.length === 1 && !partial && seen === changed[0].join(' ')) return join(downloads, changed[0][0]);
        seen = changed.length === 1 ? changed[0].join(' ') : undefined;
        if (tries === 50 && changed.length === 0) await click();
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error('no download arrived');
}

// The page's own rules for the dark colour scheme made to apply, or no longer, in the page, as the
// scheme makes them apply: for the engines that cannot emulate it.
function forceScheme(scheme) {
    const sheet = [...document.styleSheets].find((each) => [...each.cssRules].some((rule) => rule.media?.mediaText.includes('dark')));
    const rules = [...sheet.cssRules];
    for (let at = rules.length - 1; at >= 0; --at) if (rules[at].media?.mediaText === 'all') sheet.deleteRule(at);
    document.documentElement.style.colorScheme = scheme;
    if (scheme !== 'dark') return;
    const dark = rules.find((rule) => rule.media?.mediaText.includes('dark'));
    sheet.insertRule(`@media all { ${[...dark.cssRules].map((rule) => rule.cssText).join(' ')} }`, sheet.cssRules.length);
}

// The page in the colour scheme named, 'light' or 'dark': Chromium emulates it; elsewhere the
// page's rules for it are made to apply.
export function colourScheme(tab, name, scheme) {
    if (name === 'chromium') return tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    return tab.evaluate(forceScheme, scheme);
}

// What axe-core finds wrong with the page as it stands, each as its rule and the elements; [] when
// nothing is.
export async function accessibilityFindings(tab) {
    if (!(await tab.evaluate(() => Boolean(window.axe)))) await tab.evaluate(axeSource);
    return tab.evaluate(() => window.axe.run(document)
        .then(({ violations }) => violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`)));
}

// Drops files on the page as a browser does: files are [name, bytes] pairs.
export function drop(tab, files) {
    return tab.evaluate((given) => {
        const transfer = new DataTransfer();
        for (const [name, base64] of given) {
            transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
        }
        const event = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
        document.getElementById('drop').dispatchEvent(event);
    }, files.map(([name, bytes]) => [name, Buffer.from(bytes).toString('base64')]));
}

// Clicks the zip button in container and waits for the download that the click starts; its path.
// Should that download not come, the link that took the button's place is clicked, as a person
// would.
export function downloadZip(tab, downloads, container) {
    return download(downloads, async () => {
        const anchor = await tab.$(`${container} a[download]`);
        if (anchor) await anchor.click();
        else await tab.click(`${container} button`);
    });
}

// Presses "Convert anyway" in the row (a selector) of a file that is not Atari text, and waits
// until it is converted.
export async function convertAnyway(tab, row) {
    await tab.click(`${row} button[aria-label^="Convert anyway"]`);
    await tab.waitForSelector(`${row}[data-state="converted"]`);
}
