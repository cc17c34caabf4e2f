// WebKit for the browser tests: Debian's WebKitGTK MiniBrowser, which WebKitWebDriver starts with
// --automation, on a display of Xvfb's own, since it has no headless mode; driven through
// selenium-webdriver behind the part of puppeteer's Page that the tests use. Each tab is a
// driver of its own, whose HOME names the tab's downloads folder: MiniBrowser saves downloads
// where the user's user-dirs.dirs names XDG_DOWNLOAD_DIR, and reads no variable for it.
//
// What WebDriver cannot do, a tab cannot: run a script before the page's own, tell of each
// request and error, emulate a colour scheme, read the accessibility tree, or picture more than
// the window.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { Builder, By, Key } from 'selenium-webdriver';
import { cropPng } from './png.js';

const driverPath = '/usr/bin/WebKitWebDriver';
// Beside the library, in the folder of the machine's triple.
const browserPath = readdirSync('/usr/lib').map((triple) => join('/usr/lib', triple, 'webkit2gtk-4.1', 'MiniBrowser')).find(existsSync);

// Why WebKit cannot run here, or undefined when it can.
export const missing = !existsSync(driverPath) || !browserPath
    ? 'no WebKitWebDriver and MiniBrowser here: apt-get install webkit2gtk-driver xvfb'
    : undefined;

const keys = { Tab: Key.TAB, Enter: Key.ENTER, Escape: Key.ESCAPE, ArrowRight: Key.ARROW_RIGHT, ArrowLeft: Key.ARROW_LEFT, ArrowDown: Key.ARROW_DOWN, ArrowUp: Key.ARROW_UP, Space: Key.SPACE, Home: Key.HOME, End: Key.END };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A display of Xvfb's, on a number that Xvfb finds free; its process.
async function startDisplay() {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x16384x24', '-nolisten', 'tcp'],
        { stdio: ['ignore', 'ignore', 'inherit', 'pipe'] });
    const number = await new Promise((resolve, reject) => {
        xvfb.once('error', reject);
        xvfb.once('exit', (code) => reject(new Error(`Xvfb stopped (${code})`)));
        xvfb.stdio[3].once('data', (data) => resolve(String(data).trim()));
    });
    return { xvfb, display: `:${number}` };
}

const freePort = () => new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
        const { port } = server.address();
        server.close(() => resolve(port));
    });
});

// The driver on a port of its own, once it answers.
async function startDriver(display, home) {
    const port = await freePort();
    const driver = spawn(driverPath, [`--port=${port}`], { env: { ...process.env, DISPLAY: display, HOME: home }, stdio: 'ignore' });
    const url = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; ++tries) {
        try {
            if ((await fetch(`${url}/status`)).ok) return { driver, url };
        } catch (error) {
            if (tries === 100) throw error;
        }
        await pause(50);
    }
}

// What the tests call an element: one that can be clicked, pictured and given files, in a tab
// kept in view by keepView. Its picture is cut from the window's, since WebKitGTK's own of an
// element comes out black here.
const handle = (session, element, keepView) => ({
    element,
    click: () => element.click().then(keepView),
    uploadFile: (...paths) => element.sendKeys(paths.join('\n')),
    async screenshot({ path }) {
        await keepView();
        const box = await session.executeScript(`arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' });
            const { left, top, width, height } = arguments[0].getBoundingClientRect();
            return new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(() => drawn({ left, top, width, height }))));`, element);
        const whole = Buffer.from(await session.takeScreenshot(), 'base64');
        writeFileSync(path, cropPng(whole, { left: Math.round(box.left), top: Math.round(box.top), width: Math.round(box.width), height: Math.round(box.height) }));
    },
});

// fn's source run in the page with args, and its result, a promise's awaited.
const script = (fn) => `return (${fn}).apply(null, arguments);`;

// A tab as puppeteer's Page has it, over a WebDriver session.
function tab(session, stop) {
    const find = async (selector) => (await session.findElements(By.css(selector)))[0];
    const evaluate = (fn, ...args) => session.executeScript(typeof fn === 'string' ? fn : script(fn), ...args);
    const waitForFunction = async (fn, options = {}, ...args) => {
        const until = Date.now() + (options.timeout || 30000);
        for (;;) {
            const value = await evaluate(fn, ...args);
            if (value) return value;
            if (Date.now() > until) throw new Error(`waiting for ${fn} failed`);
            await pause(50);
        }
    };
    // The size of the page's view, as setViewport sets it. MiniBrowser adds a bar to its window
    // for each download, out of the view's height, until nothing of the page is drawn: after each
    // click or key, and before each picture, the window grows back to the view's size.
    let wanted;
    const keepView = async () => {
        const [width, height, outerWidth, outerHeight] = await evaluate(() => [window.innerWidth, window.innerHeight, window.outerWidth, window.outerHeight]);
        wanted ??= { width, height };
        if (width === wanted.width && height === wanted.height) return;
        await session.manage().window().setRect({ width: wanted.width + outerWidth - width, height: wanted.height + outerHeight - height });
    };
    return {
        goto: (url) => session.get(url),
        evaluate,
        waitForFunction,
        async waitForSelector(selector, options) {
            await waitForFunction((wanted) => Boolean(document.querySelector(wanted)), options, selector);
            return handle(session, await find(selector), keepView);
        },
        $: async (selector) => {
            const found = await find(selector);
            return found ? handle(session, found, keepView) : null;
        },
        $eval: (selector, fn, ...args) => session.executeScript(`const found = document.querySelector(arguments[0]);
            if (!found) throw new Error('no element matches ' + arguments[0]);
            return (${fn}).apply(null, [found, ...[...arguments].slice(1)]);`, selector, ...args),
        $$eval: (selector, fn, ...args) => session.executeScript(
            `return (${fn}).apply(null, [[...document.querySelectorAll(arguments[0])], ...[...arguments].slice(1)]);`, selector, ...args),
        async click(selector) {
            const found = await find(selector);
            if (!found) throw new Error(`no element matches ${selector}`);
            await found.click();
            await keepView();
        },
        focus: (selector) => evaluate((wanted) => document.querySelector(wanted).focus(), selector),
        async hover(selector) {
            const found = await find(selector);
            await session.executeScript('arguments[0].scrollIntoView({ block: "center" });', found);
            await session.actions().move({ origin: found }).perform();
        },
        keyboard: { press: (key) => session.actions().keyDown(keys[key] ?? key).keyUp(keys[key] ?? key).perform().then(keepView) },
        setViewport({ width, height }) {
            wanted = { width, height };
            return keepView();
        },
        async screenshot({ path }) {
            await keepView();
            writeFileSync(path, Buffer.from(await session.takeScreenshot(), 'base64'));
        },
        close: stop,
    };
}

// A browser as the tests launch one: its own display, on which each new tab starts a driver whose
// downloads land in the folder given, or in one of its own under output.
export async function launchWebKit(output) {
    const { xvfb, display } = await startDisplay();
    const running = new Set();
    const newPage = async (downloads = mkdtempSync(join(output, 'webkit-downloads-'))) => {
        const home = mkdtempSync(join(output, 'webkit-home-'));
        mkdirSync(join(home, '.config'));
        writeFileSync(join(home, '.config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
        const { driver, url } = await startDriver(display, home);
        // A click on a download link waits for no page to load: WebKit's driver now and then
        // misses that the navigation became a download, and waits out its whole time limit.
        const session = await new Builder().usingServer(url).withCapabilities({
            browserName: 'MiniBrowser',
            pageLoadStrategy: 'none',
            'webkitgtk:browserOptions': { binary: browserPath, args: ['--automation'] },
        }).build();
        const stop = async () => {
            running.delete(stop);
            await session.quit().catch(() => {});
            driver.kill();
        };
        running.add(stop);
        return tab(session, stop);
    };
    return {
        newPage,
        async close() {
            await Promise.all([...running].map((stop) => stop()));
            xvfb.kill();
        },
    };
}
