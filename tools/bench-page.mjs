// One measured run of the page for tools/bench-page.sh: headless Chromium (tests/web's launch)
// opens the site with a best level of 0 already stored, waits for the page to settle and
// prints, as one JSON line, the CPU time per animation frame of the page's main thread (the
// renderer's CrRendererMain: script, the program, style, layout and paint) and of the whole
// browser (every process), over FRAMES frames at the title screen or in a game (Space held from
// the title, the player still: a level 1 game lasts over 200 frames so); or, for `floor`, of a
// bare page of the same browser that only asks for every animation frame (what any page paced
// by them costs it).
//
//   node tools/bench-page.mjs SITE_DIR title|game|floor FRAMES
import { readFile, readdir } from 'node:fs/promises';
import { launchChromium } from '../tests/web/browser.mjs';
import { serve } from '../tests/web/serve.mjs';

const [site, mode, framesText] = process.argv.slice(2);
const frames = Number(framesText);
if (!site || !['title', 'game', 'floor'].includes(mode) || !(frames > 0)) {
  console.error('usage: node tools/bench-page.mjs SITE_DIR title|game|floor FRAMES');
  process.exit(2);
}
const ticksPerSecond = 100;  // USER_HZ on Linux

// user + system time of one thread, in ms.
async function threadCpu(pid, tid) {
  const stat = await readFile(`/proc/${pid}/task/${tid}/stat`, 'latin1');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 1000 / ticksPerSecond;
}
async function processCpu(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'latin1');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 1000 / ticksPerSecond;
}
// The browser's processes: the one puppeteer started and everything under it.
async function descendants(root) {
  const parents = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, 'latin1');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(Number(name), ppid);
    } catch {}
  }
  const all = [root];
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parents)
      if (all.includes(ppid) && !all.includes(pid)) { all.push(pid); grew = true; }
  }
  return all;
}
async function renderers(pids) {
  const found = [];
  for (const pid of pids) {
    try {
      const cmdline = await readFile(`/proc/${pid}/cmdline`, 'latin1');
      if (cmdline.includes('--type=renderer')) found.push(pid);
    } catch {}
  }
  return found;
}
async function sample(pids, renderersNow) {
  let browser = 0;
  for (const pid of pids) browser += await processCpu(pid).catch(() => 0);
  const main = {};
  for (const pid of renderersNow) main[pid] = await threadCpu(pid, pid).catch(() => 0);
  return { browser, main };
}

const { server, url } = await serve(site);
const { browser, close } = await launchChromium({ width: 900, height: 900 });
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
try {
  const page = await browser.newPage();
  // The best level a visitor has after one game, so that no box opens at the start.
  await page.goto(url + 'fonts/FONTS-LICENSE.txt');
  await page.evaluate(() => new Promise((done, fail) => {
    const open = indexedDB.open('/zelvrand', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA').createIndex(
      'timestamp', 'timestamp', { unique: false });
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const store = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      store.put({ timestamp: new Date(), mode: 16877 }, '/zelvrand');
      store.put({ timestamp: new Date(), mode: 33206, contents: new Uint8Array([48, 13, 10]) },
                '/zelvrand/Lank.dat');
      store.transaction.oncomplete = () => { open.result.close(); done(); };
    };
  }));
  if (mode === 'floor') {
    await page.evaluate(() => {
      window.Module = { zelvrandFrames: 0 };
      const frame = () => {
        ++Module.zelvrandFrames;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
  } else {
    await page.goto(url, { waitUntil: 'load' });
  }
  const framesNow = () => page.evaluate(() => Module.zelvrandFrames || 0);
  const waitFrames = async (n) => {
    const start = await framesNow();
    const end = Date.now() + 60000;
    while ((await framesNow()) < start + n) {
      if (Date.now() > end) throw new Error(`${n} frames not within 60 s`);
      await sleep(20);
    }
  };
  const boxes = () => page.evaluate(() => document.querySelectorAll('#boxes .box:not([hidden])').length);
  await waitFrames(60);
  if (await boxes()) throw new Error('a box is open at the title');
  if (mode === 'game') {
    await page.keyboard.down('Space');
    await waitFrames(20);
  }
  const pids = await descendants(browser.process().pid);
  const rendererPids = await renderers(pids);
  const before = await sample(pids, rendererPids);
  const startFrames = await framesNow();
  const startTime = Date.now();
  await waitFrames(frames);
  const after = await sample(pids, rendererPids);
  const counted = (await framesNow()) - startFrames;
  const seconds = (Date.now() - startTime) / 1000;
  if (await boxes()) throw new Error('a box opened while measuring (the game ended)');
  // The page's renderer is the one whose main thread worked.
  const main = Math.max(...rendererPids.map((pid) => after.main[pid] - before.main[pid]));
  console.log(JSON.stringify({
    mode, frames: counted, fps: counted / seconds,
    main_ms_per_frame: main / counted,
    browser_ms_per_frame: (after.browser - before.browser) / counted,
  }));
} finally {
  await close();
  server.close();
}
