// Opens the toolchain smoke page in headless Chromium and checks what its canvas shows:
// the known colour, the title face's line, the Japanese line, all pixel for pixel as the
// program built for this machine draws them; then Return reaches the program's wait loop.
//
//   node tests/web/smoke.mjs SITE_DIR REFERENCE.ppm
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { launchChromium } from './browser.mjs';
import { countIn, decodePng, decodePpm, differences, pixel } from './pixels.mjs';
import { serve } from './serve.mjs';

const [site, referenceFile] = process.argv.slice(2);
if (!site || !referenceFile) {
  console.error('usage: node smoke.mjs SITE_DIR REFERENCE.ppm');
  process.exit(2);
}
const reference = decodePpm(await readFile(referenceFile));
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAIL'}: ${what}`);
  if (!ok) failures.push(what);
};

const { server, url } = await serve(site);
const { browser, close } = await launchChromium({ width: 640, height: 480 });
const lines = [];
const waiters = [];
try {
  const page = await browser.newPage();
  page.on('console', (m) => {
    const text = m.text();
    console.log(`page: ${text}`);
    lines.push(text);
    for (const w of waiters) w();
  });
  page.on('pageerror', (e) => {
    lines.push(`smoke: FAIL page error ${e.message}`);
    for (const w of waiters) w();
  });
  // Resolves with the first console line starting with prefix, or the program's failure.
  const line = (prefix, ms = 30000) => new Promise((ok, fail) => {
    const look = () => {
      const hit = lines.find((l) => l.startsWith(prefix) || l.startsWith('smoke: FAIL'));
      if (hit === undefined) return false;
      hit.startsWith('smoke: FAIL') ? fail(new Error(hit)) : ok(hit);
      return true;
    };
    if (look()) return;
    const timer = setTimeout(() => fail(new Error(`no "${prefix}" within ${ms} ms`)), ms);
    waiters.push(() => look() && clearTimeout(timer));
  });

  await page.goto(`${url}index.html`, { waitUntil: 'load' });
  console.log(`the program says: ${await line('smoke: drawn')}`);
  const canvas = await page.$('#canvas');
  const box = await canvas.boundingBox();
  check(box.width === reference.width && box.height === reference.height,
    `canvas is ${box.width}x${box.height} CSS pixels`);
  const png = await canvas.screenshot();
  await writeFile(join(site, '..', 'web-canvas.png'), png);
  const shot = decodePng(png);
  // The title face's line is drawn opaque (shaded), as the game's title is: it must match
  // exactly. The Japanese line is alpha-blended, and SDL blends with SIMD code on this
  // machine and with plain C in WebAssembly, which round differently: there a channel may
  // be off by 2 at most.
  const title = differences(shot, reference, 0, 85);
  check(title.count === 0,
    `opaque title line equals the native program's (${title.count} pixels differ${title.first ? ', first ' + title.first : ''})`);
  const blended = differences(shot, reference, 85, shot.height);
  check(blended.largest <= 2,
    `blended Japanese line within 2 of the native program's (${blended.count} pixels differ, by ${blended.largest} at most)`);
  const corner = pixel(shot, shot.width - 1, shot.height - 1);
  check(corner.join() === '32,96,192', `fill colour ${corner}`);
  const black = countIn(shot, 0, 80, (r, g, b) => r < 40 && g < 40 && b < 40);
  check(black > 300, `title line has ${black} black text pixels`);
  const white = countIn(shot, 85, shot.height, (r, g, b) => r > 220 && g > 220 && b > 220);
  check(white > 100, `Japanese line has ${white} white text pixels`);

  await canvas.focus();
  await page.keyboard.press('Enter');
  await line('smoke: key Return');
  const after = decodePng(await canvas.screenshot());
  const afterCorner = pixel(after, after.width - 1, after.height - 1);
  check(afterCorner.join() === '192,32,32', `after Return the fill is ${afterCorner}`);
  await line('smoke: done');
} catch (e) {
  check(false, e.message);
} finally {
  await close();
  server.close();
}
if (failures.length) {
  console.log(`web smoke: ${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('web smoke: all checks passed');
