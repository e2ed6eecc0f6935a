// Headless Chromium for the browser tests: Debian's chromium (nothing downloaded), a fresh
// profile of its own, quiet (no background networking, updates or sync).
//
//   const { browser, close } = await launchChromium({ width, height })
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export async function launchChromium(viewport) {
  const profile = await mkdtemp(join(tmpdir(), 'zelvrand-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // Chromium will not start as root with its sandbox; nobody else needs it off.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args,
      defaultViewport: { ...viewport, deviceScaleFactor: 1 },
      timeout: 60000,
    });
  } catch (e) {
    await rm(profile, { recursive: true, force: true });
    throw e;
  }
  const close = async () => {
    await browser.close();
    await rm(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// Headless Firefox ESR for the browser tests: Debian's firefox-esr, driven through WebDriver
// BiDi, a fresh profile of its own, with no updates, telemetry or first-run pages.
//
//   const { browser, close } = await launchFirefox({ width, height })
export async function launchFirefox(viewport) {
  const profile = await mkdtemp(join(tmpdir(), 'zelvrand-firefox-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
      headless: true,
      userDataDir: profile,
      defaultViewport: { ...viewport, deviceScaleFactor: 1 },
      timeout: 60000,
      extraPrefsFirefox: {
        'app.update.enabled': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'toolkit.telemetry.enabled': false,
        'browser.shell.checkDefaultBrowser': false,
      },
    });
  } catch (e) {
    await rm(profile, { recursive: true, force: true });
    throw e;
  }
  const close = async () => {
    await browser.close();
    await rm(profile, { recursive: true, force: true });
  };
  return { browser, close };
}
