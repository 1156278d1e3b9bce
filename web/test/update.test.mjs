// A new version of the site, in headless Chromium: its service worker has a cache named for the
// site's files, keeps every new file before it takes over, and when the user reloads into it the
// old cache is gone and the page opens offline as the new version, every file of it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { findChromium, openPage } from './browser.mjs';
import { need, repo, site } from './paths.mjs';

const executablePath = findChromium();
const skip = executablePath ? false : 'no chromium on PATH (Debian: apt-get install chromium)';
const stamp = path.join(repo, 'web/stamp_service_worker.cmake');

// The files the built worker lists, as the build names them to it.
const builtFiles = () => {
  const list = /const kSiteFiles = \['\.\/', \.\.\.(\[[^\]]*\])\];/.exec(readFileSync(path.join(site, 'sw.js'), 'utf8'))[1];
  return JSON.parse(list.replace(/'/g, '"'));
};

// The site's service worker written again for what `root` holds now, as the build writes it.
function restamp(root) {
  const files = `-DFILES=${builtFiles().join(',')}`;
  execFileSync('cmake', [`-DSITE=${root}`, `-DSOURCE=${path.join(repo, 'web/sw.js')}`, files, '-P', stamp]);
  return /const kCache = `\$\{kCachePrefix\}([0-9a-f]+)`/.exec(readFileSync(path.join(root, 'sw.js'), 'utf8'))[1];
}

test('the cache is named for the site’s files: the same files give the same name, one changed byte another', (t) => {
  need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
  const dir = mkdtempSync(path.join(tmpdir(), 'vornelle-stamp-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  cpSync(site, dir, { recursive: true });
  const built = restamp(dir);
  assert.equal(readFileSync(path.join(dir, 'sw.js'), 'utf8'), readFileSync(path.join(site, 'sw.js'), 'utf8'), 'as the build wrote it');
  assert.equal(restamp(dir), built, 'the same files, the same name');
  const wasm = readFileSync(path.join(dir, 'vornelle.wasm'));
  wasm[wasm.length - 1] ^= 1;
  writeFileSync(path.join(dir, 'vornelle.wasm'), wasm);
  assert.notEqual(restamp(dir), built, 'one byte of the machine changed');
});

test('a new site replaces every file together and deletes the old cache, and opens offline', { skip }, async (t) => {
  need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
  const root = mkdtempSync(path.join(tmpdir(), 'vornelle-update-'));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  cpSync(site, root, { recursive: true });
  const first = restamp(root);
  const session = await openPage(executablePath, { root, viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  t.after(() => session.close());
  const { page } = session;
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.evaluate(() => window.vornelle.ready);
  const caches = () => page.evaluate(() => window.caches.keys());
  assert.deepEqual(await caches(), [`kx-vornelle-${first}`]);
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the worker serves the page');

  // The next version: a page and a script that say so.
  const html = path.join(root, 'index.html');
  writeFileSync(html, readFileSync(html, 'utf8').replace('<title>kx vornelle</title>', '<title>kx vornelle, next</title>'));
  appendFileSync(path.join(root, 'js/sound_state.js'), '\nexport const kNextVersion = true;\n');
  const second = restamp(root);
  assert.notEqual(second, first);

  // Opened again, the page is still the version it was, whole, and offers the new one.
  await page.reload();
  await page.evaluate(() => window.vornelle.ready);
  await page.locator('#update').waitFor({ state: 'visible', timeout: 15000 });
  assert.equal(await page.title(), 'kx vornelle', 'the old version until the user reloads');
  // The page reloads itself once the new worker has taken over.
  const reloaded = page.waitForEvent('load', { timeout: 60000 });
  const clicked = Date.now();
  await page.click('#update-reload');
  await reloaded;
  t.diagnostic(`reloaded into the new version ${Date.now() - clicked} ms after the click`);
  await page.evaluate(() => window.vornelle.ready);
  assert.equal(await page.title(), 'kx vornelle, next');
  await page.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name), `kx-vornelle-${second}`);

  await session.context.setOffline(true);
  try {
    await page.reload();
    await page.evaluate(() => window.vornelle.ready);
    assert.equal(await page.title(), 'kx vornelle, next');
    const script = await page.evaluate(() => fetch('js/sound_state.js').then((r) => r.text()));
    assert.match(script, /kNextVersion/, 'the new script with the new page');
    const named = await page.evaluate(() => fetch('index.html').then((r) => r.text()));
    assert.match(named, /<title>kx vornelle, next<\/title>/, 'the page by its own name too');
    assert.deepEqual(await caches(), [`kx-vornelle-${second}`], 'the old cache deleted');
  } finally {
    await session.context.setOffline(false);
  }
  assert.deepEqual(session.problems, []);
});
