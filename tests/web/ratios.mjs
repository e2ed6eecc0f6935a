// The page at the pixel ratios of real screens (1 for an ordinary monitor, 1.25 and 1.5 for
// laptops scaled by their system, 2 and 3 for high-density laptops and phones): the canvas's
// own pixels are the native simulator's frames at every one of them, the title text included.
//
//   node tests/web/ratios.mjs SITE_DIR REFERENCE_DIR
//
// REFERENCE_DIR holds title.bmp and game.bmp from zelvrand-sim (tests/web/page.sh makes them).
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { checks, session } from './harness.mjs';
import { areaDifferences, decodeBmp, differences } from './pixels.mjs';
import { serve } from './serve.mjs';

const [site, references] = process.argv.slice(2);
if (!site || !references) {
  console.error('usage: node ratios.mjs SITE_DIR REFERENCE_DIR');
  process.exit(2);
}
const titleFrame = decodeBmp(await readFile(join(references, 'title.bmp')));
const gameFrame = decodeBmp(await readFile(join(references, 'game.bmp')));
// Where every game starts its sprites: the enemy's 16 by 16 picture, the player's 9 by 9.
const sprites = { enemy: [222, 62, 16, 16], player: [226, 496, 9, 9] };

const { check, finish } = checks('web pixel ratios');
const { server, url } = await serve(site);

for (const ratio of [1, 1.25, 1.5, 2, 3]) {
  const viewport = { width: 900, height: 900, deviceScaleFactor: ratio };
  await session(check, `device pixel ratio ${ratio}`, { viewport }, async (t) => {
    const { page } = t;
    await page.goto(url, { waitUntil: 'load' });
    check(await page.evaluate(() => window.devicePixelRatio) === ratio,
      `the page reports a device pixel ratio of ${ratio}`);
    // A first visit may open with a box before the window is shown.
    await t.until(async () => (await t.frames()) > 0 || (await t.boxes()).length > 0,
      'the first frame or a box');
    await t.closeBoxes();
    await t.waitFrames(3);
    const title = await t.pixels();
    const d = differences(title, titleFrame);
    check(d.count === 0,
      `the title screen is the native frame, pixel for pixel (${d.count} pixels differ${d.first ? ', first ' + d.first : ''})`);
    await t.tap('Space');
    // The enemy and the player where every game starts them (tried again when a ring of
    // bullets covers them).
    let seen = null;
    for (let attempt = 0; attempt < 20 && !seen; ++attempt) {
      await t.waitFrames(2);
      const frame = await t.pixels();
      const found = Object.values(sprites).every((area) =>
        areaDifferences(frame, gameFrame, ...area).count === 0);
      if (found) seen = frame;
    }
    check(seen !== null && differences(seen, titleFrame).count > 0,
      'in a game the enemy at (222, 62) and the player at (226, 496) are the native pictures');
  });
}

server.close();
finish();
