// The browser the page tests drive: Debian's chromium found on PATH, headless, through
// playwright-core (which downloads no browser of its own), with the site served on 127.0.0.1.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

import { startServer } from '../serve.mjs';
import { site } from './paths.mjs';

// The machine has no network, and the page must need none: nothing of Chromium's own.
const kArgs = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
  '--autoplay-policy=user-gesture-required',
];

export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this name
    }
  }
  return null;
}

// The page opened in a fresh browser. `problems` collects console errors, page errors and
// every request that leaves the site.
export async function openPage(executablePath) {
  const server = await startServer(site);
  const browser = await chromium.launch({ executablePath, headless: true, args: kArgs });
  const page = await browser.newPage({ viewport: { width: 1200, height: 940 } });
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith(server.url) && !url.startsWith('blob:') && !url.startsWith('data:')) {
      problems.push(`request outside the site: ${url}`);
    }
  });
  await page.goto(server.url);
  await page.evaluate(() => window.vornelle.ready);
  const close = async () => {
    await browser.close();
    await server.close();
  };
  return { page, problems, close, url: server.url };
}
