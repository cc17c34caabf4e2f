// The suite of a test file's browser tests, once in each browser that browsers.js drives.
import { after, before, describe } from 'node:test';
import { browsers, launch, missingEngine } from './browsers.js';
import { output } from './environment.js';

// Calls tests(browser, name) inside a suite named for each browser; browser is what launch gives,
// filled in before the suite's first test, and closed after its last. A browser that this machine
// lacks skips its suite, saying why.
export function eachBrowser(tests) {
    for (const name of browsers) {
        describe(name, { skip: missingEngine(name) }, () => {
            const browser = { name };
            before(async () => {
                Object.assign(browser, await launch(name, output));
            });
            after(() => browser.browser?.close());
            tests(browser, name);
        });
    }
}
