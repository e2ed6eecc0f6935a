// The page for every visitor, in headless Chromium: phones upright and on their side (touch, a
// pixel ratio of 3) and small or high-density windows, where the whole field shows, sharp,
// never cut; the touch controls; the page's own words while it loads and when the browser lacks
// what the game needs; and the site kept for offline play, a new build replacing it.
//
//   node tests/web/visitors.mjs SITE_DIR REFERENCE_DIR
//
// REFERENCE_DIR holds title.bmp and game.bmp from zelvrand-sim (tests/web/page.sh makes them).
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { checks, session, sleep } from './harness.mjs';
import { decodeBmp, decodePng, differences, pixel } from './pixels.mjs';
import { serve } from './serve.mjs';

const [site, references] = process.argv.slice(2);
if (!site || !references) {
  console.error('usage: node visitors.mjs SITE_DIR REFERENCE_DIR');
  process.exit(2);
}
const titleFrame = decodeBmp(await readFile(join(references, 'title.bmp')));
const gameFrame = decodeBmp(await readFile(join(references, 'game.bmp')));

const { check, finish } = checks('web visitors');
const { server, url } = await serve(site);

// The field's box in CSS pixels.
const fieldBox = (page) => page.evaluate(() => {
  const r = document.getElementById('field').getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
});
const boxOf = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  if (!e || e.closest('[hidden]')) return null;
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
}, selector);
const inside = (b, width, height) =>
  b.x >= 0 && b.y >= 0 && b.x + b.width <= width + 0.01 && b.y + b.height <= height + 0.01;
const overlap = (a, b) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// The field as the screen shows it, in device pixels, against the native frame with every
// pixel made a k by k square: the pixels that differ.
async function sharpDifferences(page, box, ratio, k, frame) {
  const shot = decodePng(await page.screenshot());
  const x0 = Math.round(box.x * ratio), y0 = Math.round(box.y * ratio);
  let count = 0, first = '';
  for (let y = 0; y < frame.height * k; ++y)
    for (let x = 0; x < frame.width * k; ++x) {
      const p = pixel(shot, x0 + x, y0 + y), q = pixel(frame, Math.floor(x / k), Math.floor(y / k));
      if (p.every((v, i) => v === q[i])) continue;
      if (count++ === 0) first = `(${x}, ${y}): ${p} against ${q}`;
    }
  return { count, first };
}

// Where the player's picture is on row 496 of the canvas (the row every game starts it on).
function playerAt(frame) {
  const found = [];
  for (let x = 0; x <= 471; ++x) {
    let same = true;
    for (let dy = 0; dy < 9 && same; ++dy)
      for (let dx = 0; dx < 9 && same; ++dx)
        same = pixel(frame, x + dx, 496 + dy).join() === pixel(gameFrame, 226 + dx, 496 + dy).join();
    if (same) found.push(x);
  }
  return found;
}

const centre = (b) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });
// A finger's tap, as long as a real one.
async function tap(page, point) {
  await page.touchscreen.touchStart(point.x, point.y);
  await sleep(90);
  await page.touchscreen.touchEnd();
}

const phones = [
  { name: 'a phone upright', width: 390, height: 844 },
  { name: 'a phone on its side', width: 844, height: 390 },
];
for (const phone of phones) {
  const viewport = { width: phone.width, height: phone.height, deviceScaleFactor: 3,
                     isMobile: true, hasTouch: true };
  await session(check, `${phone.name}, ${phone.width}x${phone.height} at a pixel ratio of 3`,
                { viewport }, async (t) => {
    const { page } = t;
    await page.goto(url, { waitUntil: 'load' });
    await t.waitFrames(10);
    const box = await fieldBox(page);
    const k = box.width * 3 / 480;
    check(inside(box, phone.width, phone.height) && Number.isInteger(k) && k >= 1 &&
          Math.abs(box.height * 3 - 584 * k) < 0.5,
      `the whole field is in the viewport at ${k} screen pixels a game pixel (${JSON.stringify(box)})`);
    const sharp = await sharpDifferences(page, box, 3, k, titleFrame);
    check(sharp.count === 0,
      `each game pixel is ${k}x${k} identical screen pixels of the native title (${sharp.count} differ${sharp.first ? ', first ' + sharp.first : ''})`);
    const controls = {
      stick: await boxOf(page, '#stick'), start: await boxOf(page, '#button-fire'),
      slow: await boxOf(page, '#button-slow'),
    };
    const shown = Object.entries(controls).every(([, b]) => b !== null);
    check(shown && Object.values(controls).every((b) =>
      inside(b, phone.width, phone.height) && !overlap(b, box) && b.width >= 48 && b.height >= 48),
      `the stick and the two buttons are on screen, off the field, thumb-sized: ${JSON.stringify(controls)}`);
    check(await boxOf(page, '#about .touch-only') !== null, 'the page tells how the touch controls work');
    if (!shown) return;

    // A tap on Start starts a game.
    await tap(page, centre(controls.start));
    await t.waitFrames(5);
    const started = await t.pixels();
    check(pixel(started, 200, 300).join() !== '255,255,255' && playerAt(started).length === 1,
      'a tap on Start starts a game');

    // The stick pushed to the left moves the player to the left.
    const s = centre(controls.stick);
    await page.touchscreen.touchStart(s.x, s.y);
    await page.touchscreen.touchMove(s.x - controls.stick.width * 0.4, s.y);
    await t.waitFrames(15);
    await page.touchscreen.touchEnd();
    await t.waitFrames(2);
    const moved = playerAt(await t.pixels());
    check(moved.length === 1 && moved[0] < 226 - 20,
      `the stick moved the player to the left (its picture at x ${moved.join(', ') || 'nowhere'})`);
    // So does a drag on the field itself, to the right.
    const f = centre(box);
    await page.touchscreen.touchStart(f.x, f.y);
    await page.touchscreen.touchMove(f.x + 40, f.y);
    await t.waitFrames(10);
    await page.touchscreen.touchEnd();
    await t.waitFrames(2);
    const dragged = playerAt(await t.pixels());
    check(dragged.length === 1 && moved.length === 1 && dragged[0] > moved[0] + 10,
      `a drag on the field moved the player to the right (from x ${moved.join(', ')} to ${dragged.join(', ') || 'nowhere'})`);

    // Pushed up, the player flies into the enemy; the finger still on the stick as the box
    // opens does nothing to it, a fresh tap closes it and the next ones.
    await page.touchscreen.touchStart(s.x, s.y);
    await page.touchscreen.touchMove(s.x, s.y - controls.stick.height * 0.4);
    const result = await t.box((text) => text.startsWith('Result:'), 'the game ends', 30000);
    await page.touchscreen.touchEnd();
    await t.waitFrames(10);
    const still = await t.boxes();
    check(still.length === 1 && still[0].text === result.text,
      `the finger lifted from the stick leaves "${result.text}" open (${still.map((b) => b.text).join(', ')})`);
    // The first game beats the best level of 0: three boxes, each closed by a tap.
    const closed = [];
    for (const text of [result.text, 'HighScore:0', 'New Record!']) {
      const open = await t.box((shown) => shown === text, `the box "${text}"`, 5000).catch(() => null);
      if (!open) break;
      await tap(page, { x: phone.width / 2, y: phone.height / 2 });
      const gone = await t.until(async () => {
        const now = await t.boxes();
        return now.length === 0 || now[now.length - 1].text !== text;
      }, `a tap closes "${text}"`, 3000).catch(() => false);
      if (gone) closed.push(text);
    }
    await sleep(300);
    const left = await t.boxes();
    check(closed.length === 3 && left.length === 0,
      `a tap closes each box in turn (closed: ${closed.join(', ')}; left open: ${left.map((b) => b.text).join(', ') || 'none'})`);
  });
}

// Windows without touch: the field as large as fits, sharp (whole screen pixels a game pixel)
// at pixel ratios that are not whole, and smoothed but whole where not one screen pixel a game
// pixel fits; no touch controls.
const windows = [
  { width: 1280, height: 800, ratio: 1.25, k: 1 },
  { width: 1600, height: 1300, ratio: 1.5, k: 3 },
  { width: 400, height: 420, ratio: 1, k: 0 },
];
for (const w of windows) {
  const viewport = { width: w.width, height: w.height, deviceScaleFactor: w.ratio };
  await session(check, `a ${w.width}x${w.height} window at a pixel ratio of ${w.ratio}`,
                { viewport }, async (t) => {
    const { page } = t;
    await page.goto(url, { waitUntil: 'load' });
    await t.waitFrames(10);
    const box = await fieldBox(page);
    check(inside(box, w.width, w.height) && Math.abs(box.width / box.height - 480 / 584) < 0.002,
      `the whole field is in the window, its shape kept (${JSON.stringify(box)})`);
    check(await boxOf(page, '#touch') === null, 'no touch controls without a touch screen');
    if (w.k > 0) {
      check(Math.abs(box.width * w.ratio - 480 * w.k) < 0.5,
        `${w.k} screen pixels a game pixel: ${box.width * w.ratio} screen pixels wide`);
      const sharp = await sharpDifferences(page, box, w.ratio, w.k, titleFrame);
      check(sharp.count === 0,
        `each game pixel is ${w.k}x${w.k} identical screen pixels (${sharp.count} differ${sharp.first ? ', first ' + sharp.first : ''})`);
    } else {
      const smooth = await page.evaluate(() =>
        getComputedStyle(document.getElementById('canvas')).imageRendering);
      check(box.height === w.height || box.width === w.width,
        `scaled down to fill the window's ${box.height === w.height ? 'height' : 'width'}`);
      check(smooth === 'auto', `scaled down, the field is smoothed, no row dropped (${smooth})`);
    }
    const words = await page.evaluate(() => document.getElementById('about').innerText);
    check(/Zelvrand/.test(words) && /arrow keys/.test(words) && /IndexedDB/.test(words),
      'the page names the game, its keys and where the best level is kept');
  });
}

// The loading indicator on a slow link: the program's bytes as they come.
await session(check, 'loading on a slow link', {}, async (t) => {
  const { page } = t;
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 40, downloadThroughput: 160 * 1024, uploadThroughput: 64 * 1024,
  });
  // Every text the indicator shows (each change's text before it, and the last one), however
  // the changes are batched to the observer.
  await page.evaluateOnNewDocument(() => {
    window.zelvrandSeen = [];
    document.addEventListener('DOMContentLoaded', () => {
      const status = document.getElementById('status');
      new MutationObserver((records) => {
        for (const r of records)
          if (r.type === 'characterData') window.zelvrandSeen.push(r.oldValue);
        window.zelvrandSeen.push(status.textContent);
      }).observe(status, { childList: true, characterData: true, characterDataOldValue: true,
                           subtree: true });
    });
  });
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await t.until(() => page.evaluate(() => document.getElementById('status').hidden),
    'the game has loaded', 60000);
  const seen = await page.evaluate(() => window.zelvrandSeen);
  const wasm = (await readFile(join(site, 'zelvrand.wasm'))).length;
  const progress = seen.filter((s, i) => s !== seen[i - 1])
    .map((s) => s.match(/([\d.]+) of ([\d.]+) MB/)).filter(Boolean);
  const loaded = progress.map((m) => Number(m[1]));
  const total = (wasm / 1048576).toFixed(1);
  check(loaded.some((v) => v < Number(total)) && loaded[loaded.length - 1] === Number(total) &&
        loaded.every((v, i) => i === 0 || v >= loaded[i - 1]) && progress.every((m) => m[2] === total),
    `the page counts the bytes loaded: ${progress.length} steps, ${loaded.slice(0, 3).join(', ')} ... of ${progress[0]?.[2]} MB`);
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
  });
  await t.waitFrames(5);
  check(await page.evaluate(() => document.getElementById('status').hidden),
    'the indicator goes once the game runs');
});

// Browsers without what the game needs: the page says so in words, and loads nothing.
const lacks = {
  'a browser without WebAssembly': [() => { delete window.WebAssembly; }, /WebAssembly/],
  'a browser without its 128-bit vectors': [() => { WebAssembly.validate = () => false; }, /128-bit vectors/],
};
for (const [name, [prepare, says]] of Object.entries(lacks)) {
  await session(check, name, { prepare }, async (t) => {
    const { page } = t;
    await page.goto(url, { waitUntil: 'load' });
    await sleep(500);
    const shown = await page.evaluate(() => ({
      text: document.getElementById('status').textContent,
      shown: !document.getElementById('status').hidden,
      program: [...document.scripts].some((s) => /zelvrand\.js$/.test(s.src)),
    }));
    check(shown.shown && says.test(shown.text) && !shown.program,
      `the page says why it cannot play ("${shown.text}") and loads no program (${shown.program})`);
  });
}
await session(check, 'a browser without JavaScript', {}, async (t) => {
  const { page } = t;
  await page.setJavaScriptEnabled(false);
  await page.goto(url, { waitUntil: 'load' });
  const tree = JSON.stringify(await page.accessibility.snapshot());
  const shot = decodePng(await page.screenshot());
  check(/needs JavaScript/.test(tree) && pixel(shot, 2, 2).join() === '0,0,0',
    'the page says, over the whole window, that it needs JavaScript');
});

// Offline: after one visit the service worker has the site; with the network off a reload
// loads and plays. A new build (another service worker) replaces the kept copy.
const copy = await mkdtemp(join(tmpdir(), 'zelvrand-site-'));
await cp(site, copy, { recursive: true });
const copied = await serve(copy);
try {
  await session(check, 'offline after one visit, and a new build', {}, async (t) => {
    const { page } = t;
    // Asked again should the page be reloading (a page still loading when a new build takes
    // over loads itself again).
    const cacheNames = () => page.evaluate(() => caches.keys()).catch(() => []);
    await page.goto(copied.url, { waitUntil: 'load' });
    await t.until(() => page.evaluate(() => navigator.serviceWorker.controller !== null),
      'the service worker takes the page', 30000);
    const first = await cacheNames();
    check(first.length === 1 && first[0].startsWith('zelvrand-'), `one cache for the site: ${first}`);
    // What the browser asks of an app it installs: the manifest, its icons, the worker.
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
    check(installabilityErrors.length === 0 && manifest.display === 'standalone' &&
          manifest.icons.some((i) => i.sizes === '512x512'),
      `the browser can install the page (${installabilityErrors.map((e) => e.errorId).join(', ') || 'no objection'})`);

    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    await t.waitFrames(10);
    const title = differences(await t.pixels(), titleFrame);
    check(title.count === 0, `offline, the reloaded page shows the title (${title.count} pixels differ)`);
    await t.tap('Space');
    await t.waitFrames(10);
    check(pixel(await t.pixels(), 200, 300).join() !== '255,255,255', 'offline, Space starts a game');
    await page.setOfflineMode(false);

    // Another build: its service worker differs, so the browser installs it and it takes over.
    const worker = join(copy, 'sw.js');
    const text = await readFile(worker, 'utf8');
    await writeFile(worker, text.replace(/const version = '[^']*'/, "const version = 'next-build'"));
    await rm(worker + '.gz', { force: true });
    await rm(worker + '.br', { force: true });
    await page.reload({ waitUntil: 'load' });
    const names = await t.until(async () => {
      const now = await cacheNames();
      return now.length === 1 && now[0] === 'zelvrand-next-build' ? now : null;
    }, 'the new build replaces the cache', 30000).catch(async () => cacheNames());
    check(names.length === 1 && names[0] === 'zelvrand-next-build',
      `the new build's cache replaces the old one: ${names}`);
    await t.until(() => page.evaluate(() => (window.Module?.zelvrandFrames || 0) > 5).catch(() => false),
      'the page runs again', 20000);
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    await t.waitFrames(10);
    check(differences(await t.pixels(), titleFrame).count === 0, 'offline, the new build plays');
  });
} finally {
  copied.server.close();
  await rm(copy, { recursive: true, force: true });
}

server.close();
finish();
