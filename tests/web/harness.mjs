// What the page's browser tests share: the checks and their tally, a fresh browser per session,
// and the helpers that read and drive the page as a player meets it.
//
//   const { check, finish } = checks('web page');
//   await session(check, 'name', { prepare, viewport }, async (t) => { ... });
import { launchChromium } from './browser.mjs';
import { decodePng } from './pixels.mjs';

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// `check(ok, what)` prints and tallies; `finish()` ends the program with the tally's status.
export function checks(name) {
  const failures = [];
  const check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
    if (!ok) failures.push(what);
    return ok;
  };
  const finish = () => {
    if (failures.length) {
      console.log(`${name}: ${failures.length} check(s) failed`);
      process.exit(1);
    }
    console.log(`${name}: all checks passed`);
    process.exit(0);
  };
  return { check, finish };
}

// A fresh browser with a profile of its own, its window 900 by 900 unless `viewport` says
// otherwise (puppeteer's viewport: width, height, deviceScaleFactor, isMobile, hasTouch).
// `prepare` runs in the page before its own scripts (to stand in for a browser's storage or
// controllers). A script error in the page fails the session.
export async function session(check, name, { prepare, viewport, launch = launchChromium } = {},
                              run) {
  console.log(`== ${name}`);
  const view = { width: 900, height: 900, deviceScaleFactor: 1, ...viewport };
  const { browser, close } = await launch({ width: view.width, height: view.height });
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', (e) => errors.push(e.message));
    if (viewport) await page.setViewport(view);
    if (prepare) await page.evaluateOnNewDocument(prepare);
    await run(tools(browser, page));
  } catch (e) {
    check(false, `${name}: ${e.message}`);
  } finally {
    check(errors.length === 0, `${name}: no script errors${errors.length ? ': ' + errors.join('; ') : ''}`);
    await close();
  }
}

export function tools(browser, page) {
  const t = {
    browser,
    page,
    async until(test, what, ms = 20000) {
      const end = Date.now() + ms;
      for (;;) {
        const value = await test();
        if (value) return value;
        if (Date.now() > end) throw new Error(`${what}: not within ${ms} ms`);
        await sleep(50);
      }
    },
    // The texts of the open boxes, the innermost last.
    boxes: () => page.evaluate(() =>
      [...document.querySelectorAll('#boxes .box:not([hidden])')].map((box) => ({
        caption: box.querySelector('.box-caption').textContent,
        text: box.querySelector('.box-text').textContent,
        stop: box.querySelector('.box-stop') !== null,
      }))),
    async box(test, what, ms) {
      return t.until(async () => {
        const open = await t.boxes();
        return open.length && test(open[open.length - 1].text) ? open[open.length - 1] : null;
      }, what, ms);
    },
    async noBox(what, ms) {
      return t.until(async () => (await t.boxes()).length === 0, what, ms);
    },
    frames: () => page.evaluate(() => Module.zelvrandFrames || 0),
    async waitFrames(n) {
      const start = await t.frames();
      await t.until(async () => (await t.frames()) >= start + n, `${n} frames`);
    },
    // The canvas as the page shows it (a box over it would show too), in CSS pixels.
    async shot() {
      return decodePng(await (await page.$('#canvas')).screenshot());
    },
    // The canvas's own pixels, whatever lies over it.
    async pixels() {
      const png = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
      return decodePng(Buffer.from(png.slice(png.indexOf(',') + 1), 'base64'));
    },
    // A key held long enough for several ticks to read it.
    tap: (key) => page.keyboard.press(key, { delay: 80 }),
    focused: () => page.evaluate(() => document.activeElement && document.activeElement.id),
    blur: () => page.evaluate(() => window.dispatchEvent(new FocusEvent('blur'))),
    focus: () => page.evaluate(() => window.dispatchEvent(new FocusEvent('focus'))),
    // Holds Up from the start of a game: the player flies into the enemy at level 1.
    async crashGame() {
      await page.keyboard.down('Space');
      await page.keyboard.down('ArrowUp');
      const result = await t.box((text) => text.startsWith('Result:'), 'the crashed game ends');
      await page.keyboard.up('ArrowUp');
      await page.keyboard.up('Space');
      return result;
    },
    async closeBoxes() {
      for (let i = 0; i < 5 && (await t.boxes()).length; ++i) {
        await t.tap('Enter');
        await sleep(100);
      }
      await t.noBox('the boxes close', 2000);
    },
  };
  return t;
}

// Runs in the page: the text of Lank.dat as the browser's IndexedDB holds it (null when it holds
// none), read apart from the program.
export function storedBestLevel() {
  return new Promise((done, fail) => {
    const open = indexedDB.open('/zelvrand');
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        return done(null);
      }
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/zelvrand/Lank.dat');
      get.onerror = () => fail(get.error);
      get.onsuccess = () => {
        db.close();
        done(get.result ? new TextDecoder().decode(get.result.contents) : null);
      };
    };
  });
}
