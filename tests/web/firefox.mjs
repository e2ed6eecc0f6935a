// The page in Firefox ESR (Debian's, driven through WebDriver BiDi): it plays a game, shows its
// result boxes, and keeps the best level over a reload.
//
//   node tests/web/firefox.mjs SITE_DIR REFERENCE_DIR
//
// REFERENCE_DIR holds title.bmp from zelvrand-sim (tests/web/page.sh makes it).
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { launchFirefox } from './browser.mjs';
import { checks, session } from './harness.mjs';
import { decodeBmp, differences } from './pixels.mjs';
import { serve } from './serve.mjs';

const [site, references] = process.argv.slice(2);
if (!site || !references) {
  console.error('usage: node firefox.mjs SITE_DIR REFERENCE_DIR');
  process.exit(2);
}
const titleFrame = decodeBmp(await readFile(join(references, 'title.bmp')));
const { check, finish } = checks('web firefox');

// Space (which WebDriver BiDi names by its character) and Up held from the title: the player
// flies into the enemy at level 1.
async function crashGame(t) {
  await t.page.keyboard.down(' ');
  await t.page.keyboard.down('ArrowUp');
  const result = await t.box((text) => text.startsWith('Result:'), 'the crashed game ends');
  await t.page.keyboard.up('ArrowUp');
  await t.page.keyboard.up(' ');
  return result;
}
const { server, url } = await serve(site);

await session(check, 'Firefox ESR: a game, the best level over a reload', { launch: launchFirefox },
              async (t) => {
  const { page } = t;
  check(/firefox/i.test(await t.browser.version()), `the browser is ${await t.browser.version()}`);
  await page.goto(url, { waitUntil: 'load' });
  await t.waitFrames(10);
  check((await t.boxes()).length === 0, 'the first visit opens on the title, no box');
  const title = differences(await t.pixels(), titleFrame);
  check(title.count === 0, `the title screen is the native frame (${title.count} pixels differ)`);
  const result = await crashGame(t);
  check(result.text === 'Result:1', `a game flown into the enemy ends with "${result.text}"`);
  await t.tap('Enter');
  const high = await t.box((text) => text.startsWith('HighScore:'), 'the high score box');
  check(high.text === 'HighScore:0', `the best level before it: "${high.text}"`);
  await t.closeBoxes();
  // Reloading leaves the page, which saves and stores the best level.
  await page.reload({ waitUntil: 'load' });
  await t.waitFrames(10);
  await crashGame(t);
  await t.tap('Enter');
  const kept = await t.box((text) => text.startsWith('HighScore:'), 'the next high score box');
  check(kept.text === 'HighScore:1', `after the reload the best level is kept: "${kept.text}"`);
  await t.closeBoxes();
});

server.close();
finish();
