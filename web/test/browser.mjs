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

// A name that resolves to 127.0.0.1 but is not localhost: the page as a phone on the LAN sees
// it, over plain http and so not a secure context.
export const kLanHost = 'vornelle.lan';

// The page opened in a fresh browser. `problems` collects console errors, page errors and
// every request that leaves the site. `options`: the page's `viewport`, `hasTouch` and
// `isMobile` (as Playwright's newPage takes them), and `root`, the folder served (the built site
// unless named).
export async function openPage(executablePath, { root = site, ...options } = {}) {
  const server = await startServer(root);
  const args = [...kArgs, `--host-resolver-rules=MAP ${kLanHost} 127.0.0.1`];
  const browser = await chromium.launch({ executablePath, headless: true, args });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
  const page = await context.newPage();
  const problems = [];
  const watch = (p) => {
    p.on('console', (m) => {
      if (m.type() === 'error') problems.push(`console: ${m.text()}`);
    });
    p.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  };
  watch(page);
  context.on('request', (r) => {
    const url = r.url();
    const lan = server.url.replace('127.0.0.1', kLanHost);
    if (!url.startsWith(server.url) && !url.startsWith(lan) && !url.startsWith('blob:') && !url.startsWith('data:')) {
      problems.push(`request outside the site: ${url}`);
    }
  });
  await page.goto(server.url);
  await page.evaluate(() => window.vornelle.ready);
  // Another page in the same browser, watched the same way.
  const newPage = async () => {
    const p = await context.newPage();
    watch(p);
    return p;
  };
  const close = async () => {
    await browser.close();
    await server.close();
  };
  return { page, context, problems, newPage, close, url: server.url, lanUrl: server.url.replace('127.0.0.1', kLanHost) };
}

// Two MIDI devices offered by a stand-in for Web MIDI (headless Chromium has none), from the
// page's first script on: window.fakeInputs are the devices, window.send(i, bytes) plays one.
export function fakeMidiDevices(page) {
  return page.addInitScript(() => {
    window.fakeInputs = [
      { id: 'a', name: 'Keys A', onmidimessage: null },
      { id: 'b', name: 'Pads B', onmidimessage: null },
    ];
    navigator.requestMIDIAccess = async () => ({ inputs: new Map(window.fakeInputs.map((i) => [i.id, i])), onstatechange: null });
    window.send = (i, bytes) => window.fakeInputs[i].onmidimessage?.({ data: Uint8Array.from(bytes) });
  });
}
