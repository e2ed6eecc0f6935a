// The browser build as a player meets it, in headless Chromium: the first visit, the title, a
// game, its result boxes, the best level kept over a reload, the page's focus, a browser that
// refuses to store anything, the page hidden during a result box, two tabs, a broken store,
// and a game controller. Frames are compared pixel for pixel with
// the ones the native simulator draws.
//
//   node tests/web/page.mjs SITE_DIR REFERENCE_DIR
//
// REFERENCE_DIR holds title.bmp (the title screen) and game.bmp (tick 15 of a game started on
// tick 1, the enemy and the player where every game starts them), from zelvrand-sim.
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { checks, session, sleep, storedBestLevel, tools } from './harness.mjs';
import { areaDifferences, decodeBmp, differences, pixel } from './pixels.mjs';
import { serve } from './serve.mjs';

const [site, references] = process.argv.slice(2);
if (!site || !references) {
  console.error('usage: node page.mjs SITE_DIR REFERENCE_DIR');
  process.exit(2);
}
const titleFrame = decodeBmp(await readFile(join(references, 'title.bmp')));
const gameFrame = decodeBmp(await readFile(join(references, 'game.bmp')));
// Where every game starts its sprites: the enemy's 16 by 16 picture, the player's 9 by 9.
const enemyArea = [222, 62, 16, 16];
const playerArea = [226, 496, 9, 9];

const { check, finish } = checks('web page');

const { server, url } = await serve(site);

function sameFrame(shot, reference, what) {
  const d = differences(shot, reference);
  return check(d.count === 0,
    `${what} is the native frame, pixel for pixel (${d.count} pixels differ${d.first ? ', first ' + d.first : ''})`);
}

// Whether an area of the canvas is that of the native game frame.
function sameArea(shot, area) {
  return areaDifferences(shot, gameFrame, ...area).count === 0;
}

await session(check, 'first visit, a game, the best level over a reload', {}, async (t) => {
  const { page } = t;
  await page.goto(`${url}`, { waitUntil: 'load' });
  const size = await (await page.$('#canvas')).boundingBox();
  check(size.width === 480 && size.height === 584,
    `the canvas is ${size.width}x${size.height} CSS pixels at a 900x900 window`);
  // A first visit starts from the best level a packaged game ships, 0: no box, the title.
  await t.waitFrames(10);
  const open = await t.boxes();
  check(open.length === 0, `the first visit opens with no box (${open.map((b) => b.text).join(', ') || 'none'})`);
  check((await t.focused()) === 'canvas', 'the canvas has the keyboard on load');
  await writeFile(join(site, '..', 'web-first-visit.png'), await page.screenshot());
  // Elsewhere the keyboard goes nowhere near the game; a click on the canvas takes it back.
  await page.evaluate(() => document.activeElement.blur());
  const away = await t.focused();
  await (await page.$('#canvas')).click();
  check(away !== 'canvas' && (await t.focused()) === 'canvas',
    `a click on the canvas gives it the keyboard (before: ${away || 'nothing'})`);

  await t.waitFrames(3);
  const title = await t.shot();
  check(pixel(title, 200, 300).join() === '255,255,255' && pixel(title, 5, 5).join() === '0,0,0',
    `the title: black field ${pixel(title, 5, 5)}, white cell at (200, 300) ${pixel(title, 200, 300)}`);
  sameFrame(title, titleFrame, 'the title screen');

  // One tick per animation frame: the program's frame count steps by one on every frame of the
  // page, over two seconds.
  const steps = await page.evaluate(() => new Promise((done) => {
    const seen = [];
    let last = Module.zelvrandFrames;
    const frame = () => {
      seen.push(Module.zelvrandFrames - last);
      last = Module.zelvrandFrames;
      if (seen.length < 120) requestAnimationFrame(frame);
      else done(seen);
    };
    requestAnimationFrame(frame);
  }));
  const ticks = steps.reduce((sum, s) => sum + s, 0);
  const ones = steps.filter((s) => s === 1).length;
  check(ticks <= steps.length + 1 && ticks >= steps.length - 10,
    `one tick per animation frame: ${ticks} ticks in ${steps.length} frames (${ones} frames took exactly one)`);

  await t.tap('Space');
  await t.waitFrames(14);
  // The game stands still while the page has no focus, and the enemy and the player stand
  // where the native game draws them (tried again when a fresh ring of bullets covers them).
  let matched = false;
  for (let attempt = 0; attempt < 12 && !matched; ++attempt) {
    await t.blur();
    await sleep(100);
    const still = await t.shot();
    await sleep(400);
    const later = await t.shot();
    if (attempt === 0) {
      const moved = differences(still, later).count;
      check(moved === 0, `without the focus the game stands still (${moved} pixels changed in 0.4 s)`);
      await writeFile(join(site, '..', 'web-game.png'), await page.screenshot());
    }
    matched = sameArea(still, enemyArea) && sameArea(still, playerArea);
    await t.focus();
    if (!matched) await t.waitFrames(5);
  }
  check(matched, 'the enemy at (222, 62) and the player at (226, 496) are the native pictures');
  const before = await t.shot();
  await t.waitFrames(10);
  check(differences(before, await t.shot()).count > 0, 'with the focus back the game goes on');

  // A still player is hit sooner or later.
  const result = await t.box((text) => text.startsWith('Result:'), 'a still player is hit', 90000);
  const level = Number(result.text.slice('Result:'.length));
  check(level >= 1 && !result.stop && result.caption === 'Zelvrand',
    `the result box: "${result.caption}" "${result.text}"`);
  await writeFile(join(site, '..', 'web-result.png'), await page.screenshot());
  // Behind the box the ticks go on with the title screen.
  await t.waitFrames(3);
  sameFrame(await t.pixels(), titleFrame, 'behind the result box the title screen');

  // Only a fresh key closes a box: Enter closes "Result:", and its auto-repeat, still down
  // when "HighScore:" opens, does nothing to that box.
  await page.keyboard.down('Enter');
  const high = await t.box((text) => text.startsWith('HighScore:'), 'the high score box');
  check(high.text === 'HighScore:0', `the first game's best level before it: "${high.text}"`);
  await page.keyboard.down('Enter');
  await page.keyboard.down('Enter');
  await sleep(200);
  const stillOpen = await t.boxes();
  check(stillOpen.length === 1 && stillOpen[0].text === 'HighScore:0',
    'the auto-repeat of an Enter held since the box opened leaves it open');
  await page.keyboard.up('Enter');
  await t.tap('NumpadEnter');
  const record = await t.box((text) => text === 'New Record!', 'keypad Enter closes it; New Record!');
  check(record.text === 'New Record!', 'a level above the best shows "New Record!"');
  await t.tap('Escape');
  await t.noBox('Escape closes "New Record!"', 3000);

  // Hiding the page (another tab in front) saves the best level and stores it in the browser's
  // IndexedDB there and then, before the page is ever left.
  const unsaved = await page.evaluate(storedBestLevel);
  const other = await t.browser.newPage();
  await other.bringToFront();
  await t.until(() => page.evaluate(() => document.visibilityState === 'hidden'), 'the page is hidden');
  const stored = await t.until(async () => {
    const text = await page.evaluate(storedBestLevel);
    return text !== null && text;
  }, 'Lank.dat in IndexedDB', 5000).catch(() => null);
  await page.bringToFront();
  await other.close();
  check(unsaved === null && stored !== null && stored.trim() === String(level),
    `hiding the page stores the best level in IndexedDB (before: ${JSON.stringify(unsaved)}, then: ${JSON.stringify(stored)})`);

  // Reloading leaves the page (it saves) and starts it again: no box this time, and the next
  // game's "HighScore:" box shows the first game's level.
  await page.reload({ waitUntil: 'load' });
  await t.waitFrames(10);
  check((await t.boxes()).length === 0, 'after the reload no open error box: the best level was kept');
  check((await t.focused()) === 'canvas', 'the canvas has the keyboard after the reload');
  const second = await t.crashGame();
  check(second.text === 'Result:1', `the second game (into the enemy) ends with "${second.text}"`);
  await t.tap('Enter');
  const kept = await t.box((text) => text.startsWith('HighScore:'), 'the second high score box');
  check(kept.text === `HighScore:${level}`,
    `the next game's high score box shows the first game's level: "${kept.text}", ${level} expected`);
  await t.closeBoxes();

  // Whole factors only where the window holds the field twice over. The page scales on its
  // resize event, which comes after the window has changed.
  const sizeAt = async (width, height, expected) => {
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    const box = async () => (await page.$('#canvas')).boundingBox();
    await t.until(async () => (await box()).width === expected, `the canvas ${expected} wide`, 3000)
      .catch(() => {});
    const { width: w, height: h } = await box();
    return `${w}x${h}`;
  };
  const double = await sizeAt(960, 1168, 960);
  const single = await sizeAt(959, 1168, 480);
  check(double === '960x1168' && single === '480x584',
    `the canvas is ${double} at a 960x1168 window, ${single} at 959x1168`);
});

// A reload right after the first visit stores the best level too (0 then): the page's first
// write to its storage is made while it unloads. Three fresh browsers, as a write lost that way
// is lost only now and then.
for (let round = 1; round <= 3; ++round) {
  await session(check, `a reload right after the first visit (${round} of 3)`, {}, async (t) => {
    const { page } = t;
    await page.goto(`${url}`, { waitUntil: 'load' });
    await t.waitFrames(10);
    await page.reload({ waitUntil: 'load' });
    await t.waitFrames(10);
    const open = await t.boxes();
    const stored = await page.evaluate(storedBestLevel);
    check(open.length === 0 && stored === '0\r\n',
      `after the reload no box (${open.map((b) => b.text).join(', ') || 'none'}) and the store holds ${JSON.stringify(stored)}`);
  });
}

// Browsers whose storage takes nothing: the quota used up (every write to IndexedDB fails),
// and private browsing without IndexedDB (it cannot even be opened).
const refusals = {
  'a browser whose storage is full': () => {
    IDBObjectStore.prototype.put = function () {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  },
  'a browser without storage': () => {
    IDBFactory.prototype.open = function () {
      throw new DOMException('A mutation operation was attempted.', 'InvalidStateError');
    };
  },
};
for (const [name, refuse] of Object.entries(refusals)) await session(check, name, { prepare: refuse }, async (t) => {
  const { page, browser } = t;
  await page.goto(`${url}`, { waitUntil: 'load' });
  if (name === 'a browser without storage') {
    // Nothing can be read: the open error box, announced, holding the keyboard, in Japanese;
    // the page says that nothing will be kept.
    const first = await t.box(() => true, 'a box on the first visit');
    check(first.text === 'ファイル Lank.dat は開けません.' && first.caption === 'Zelvrand' && first.stop,
      `the game starts with the open error box: "${first.caption}" "${first.text}", stop icon ${first.stop}`);
    const shown = await page.evaluate(() => {
      const box = document.querySelector('#boxes .box:not([hidden])');
      const described = document.getElementById(box.getAttribute('aria-describedby'));
      return {
        role: box.getAttribute('role'), modal: box.getAttribute('aria-modal'),
        description: described && described.textContent, lang: described && described.lang,
        focused: document.activeElement === box,
        notice: document.getElementById('notice').hidden ? null : document.getElementById('notice').textContent,
      };
    });
    check(shown.role === 'alertdialog' && shown.modal === 'true' && shown.description === first.text &&
          shown.lang === 'ja' && shown.focused,
      `the box is an alert dialog (${shown.role}, aria-modal ${shown.modal}), described by its text (${shown.lang}), and has the keyboard (${shown.focused})`);
    check(shown.notice !== null && /no storage/.test(shown.notice),
      `the page says the browser keeps nothing: ${JSON.stringify(shown.notice)}`);
    await t.tap('Enter');
    await t.noBox('the open error box closes', 3000);
    check((await t.focused()) === 'canvas', 'the closed box gives the keyboard back to the canvas');
  } else {
    await t.waitFrames(10);
    check((await t.boxes()).length === 0, 'the game starts on the title all the same');
  }
  await t.crashGame();
  await t.closeBoxes();
  // Another tab in front hides the page: it saves, and the store fails.
  const other = await browser.newPage();
  await other.bringToFront();
  await t.until(() => page.evaluate(() => document.visibilityState === 'hidden'), 'the page is hidden');
  await sleep(300);
  await page.bringToFront();
  await other.close();
  if (name === 'a browser without storage') {
    // Told once as the page opened: the failed store shows no second box.
    await t.waitFrames(60);
    const open = await t.boxes();
    check(open.length === 0,
      `one box a visit: the failed store shows none (${open.map((b) => b.text).join(', ') || 'none'})`);
  } else {
    const failed = await t.box(() => true, 'a box once the page is back');
    check(failed.text === 'ファイル Lank.dat を作成できません.' && failed.stop,
      `the failed store shows the create error box: "${failed.text}", stop icon ${failed.stop}`);
    await t.tap('Space');
    await t.noBox('Space closes the create error box', 3000);
    // The same failure the next time the page is hidden is not shown again in this visit.
    const again = await browser.newPage();
    await again.bringToFront();
    await t.until(() => page.evaluate(() => document.visibilityState === 'hidden'), 'the page is hidden again');
    await sleep(300);
    await page.bringToFront();
    await again.close();
    await sleep(500);
    const later = await t.boxes();
    check(later.length === 0, `a second failed store shows no box (${later.map((b) => b.text).join(', ') || 'none'})`);
  }
  // Nothing else is lost: the best level of the first game is still there.
  await t.crashGame();
  await t.tap('Enter');
  const kept = await t.box((text) => text.startsWith('HighScore:'), 'the next high score box');
  check(kept.text === 'HighScore:1', `the best level is kept in the game: "${kept.text}"`);
  await t.closeBoxes();
});

// Hides `page` behind a new tab and waits until it is hidden; gives the new tab back.
async function hide(t) {
  const other = await t.browser.newPage();
  await other.bringToFront();
  await t.until(() => t.page.evaluate(() => document.visibilityState === 'hidden'), 'the page is hidden');
  return other;
}

// Waits for Lank.dat in IndexedDB to hold `want` (as text), up to a few seconds; what it holds.
async function storedAs(t, want) {
  let last = null;
  await t.until(async () => (last = await t.page.evaluate(storedBestLevel)) === want, `Lank.dat stored as ${JSON.stringify(want)}`, 5000)
    .catch(() => {});
  return last;
}

// The record counts from the hit: the page hidden while "Result:" is open stores the new level,
// though "New Record!" has not been shown yet.
await session(check, 'the page hidden while a result box is open', {}, async (t) => {
  const { page } = t;
  await page.goto(`${url}`, { waitUntil: 'load' });
  await t.waitFrames(10);
  const result = await t.crashGame();
  const other = await hide(t);
  const stored = await storedAs(t, '1\r\n');
  check(result.text === 'Result:1' && stored === '1\r\n',
    `hidden during "${result.text}", the page stores the new level: ${JSON.stringify(stored)}`);
  await page.bringToFront();
  await other.close();
  await t.tap('Enter');
  const high = await t.box((text) => text.startsWith('HighScore:'), 'the high score box after it');
  check(high.text === 'HighScore:0', `the boxes go on as ever: "${high.text}"`);
  await t.closeBoxes();
});

// Two tabs of one browser: the one with the lower best, hidden last, leaves the higher best
// stored. Tab B opens on a first visit (best 0); tab A then plays a game to level 1 and is
// hidden; B, hidden last, stores its 0 and finds A's 1 under it.
await session(check, 'two tabs', {}, async (t) => {
  const { page: b, browser } = t;
  await b.goto(`${url}`, { waitUntil: 'load' });
  await t.waitFrames(10);
  const a = await browser.newPage();
  await a.bringToFront();
  await a.goto(`${url}`, { waitUntil: 'load' });
  const ta = tools(browser, a);
  await ta.until(async () => (await ta.frames()) > 5 || (await ta.boxes()).length, 'tab A runs');
  if ((await ta.boxes()).length) await ta.closeBoxes();
  await ta.crashGame();
  await ta.closeBoxes();
  await b.bringToFront();
  await ta.until(() => a.evaluate(() => document.visibilityState === 'hidden'), 'tab A is hidden');
  const fromA = await storedAs(t, '1\r\n');
  await a.bringToFront();
  await t.until(() => b.evaluate(() => document.visibilityState === 'hidden'), 'tab B is hidden');
  await sleep(500);
  const last = await storedAs(t, '1\r\n');
  check(fromA === '1\r\n' && last === '1\r\n',
    `tab A stored ${JSON.stringify(fromA)}; after tab B (best 0) was hidden the store holds ${JSON.stringify(last)}`);
});

// A store left broken (by another program or an old page): Lank.dat as a folder with a file
// below it. The page repairs it at load and opens as on a first visit; its saves work again.
await session(check, 'a broken store', {}, async (t) => {
  const { page } = t;
  await page.goto(`${url}`, { waitUntil: 'load' });
  await t.waitFrames(10);
  // Another page of the site, where the game does not run.
  await page.goto(`${url}fonts/FONTS-LICENSE.txt`, { waitUntil: 'load' });
  await page.evaluate(() => new Promise((done, fail) => {
    const open = indexedDB.open('/zelvrand');
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction('FILE_DATA', 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      store.put({ timestamp: new Date(), mode: 0o40755 }, '/zelvrand/Lank.dat');
      store.put({ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array([55, 13, 10]) },
                '/zelvrand/Lank.dat/inside');
      tx.oncomplete = () => { db.close(); done(); };
      tx.onerror = () => fail(tx.error);
    };
  }));
  await page.goto(`${url}`, { waitUntil: 'load' });
  // Read as a first visit: the title, no box (a broken record failed the load, and the
  // folder named Lank.dat the open).
  await t.waitFrames(10);
  const open = await t.boxes();
  check(open.length === 0, `the broken record reads as a first visit (${open.map((b) => b.text).join(', ') || 'no box'})`);
  await t.crashGame();
  await t.closeBoxes();
  const other = await hide(t);
  const stored = await storedAs(t, '1\r\n');
  check(stored === '1\r\n', `after the repair the page stores its best level: ${JSON.stringify(stored)}`);
  await page.bringToFront();
  await other.close();
});

// A game controller, as the browser's Gamepad API shows one: button 0 starts a game and the
// stick moves the player.
await session(check, 'a game controller', { prepare: () => {
  const pad = {
    id: 'Zelvrand test pad', index: 0, connected: true, mapping: 'standard', timestamp: 1,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 16 }, () => ({ pressed: false, touched: false, value: 0 })),
  };
  window.zelvrandPad = (button, axisX) => {
    pad.buttons[0] = { pressed: button, touched: button, value: button ? 1 : 0 };
    pad.axes[0] = axisX;
    pad.timestamp += 1;
  };
  navigator.getGamepads = () => [pad];
} }, async (t) => {
  const { page } = t;
  await page.goto(`${url}`, { waitUntil: 'load' });
  await t.waitFrames(3);
  await page.evaluate(() => window.zelvrandPad(true, 0));
  await t.waitFrames(5);
  await page.evaluate(() => window.zelvrandPad(false, -1));
  await t.waitFrames(20);
  await t.blur();
  await sleep(100);
  const shot = await t.shot();
  await t.focus();
  check(pixel(shot, 200, 300).join() !== '255,255,255', 'button 0 of the controller starts a game');
  // The player picture, found to the left of where it starts: the stick moved it.
  const found = [];
  for (let x = 100; x <= 226; ++x) {
    let same = true;
    for (let dy = 0; dy < 9 && same; ++dy)
      for (let dx = 0; dx < 9 && same; ++dx)
        same = pixel(shot, x + dx, 496 + dy).join() === pixel(gameFrame, 226 + dx, 496 + dy).join();
    if (same) found.push(x);
  }
  check(found.length === 1 && found[0] < 226,
    `the stick moved the player to the left (its picture at x ${found.join(', ') || 'nowhere'})`);
});

server.close();
finish();
