// Sounds saved and shared, in headless Chromium: a preset saved under a name comes back after a
// reload beside the factory ones; the modified mark, Undo, Redo and Reset; a sound downloaded as
// a file opens again, and a bad file is refused in plain words; a shared link opens the page
// with its sound, and a bad one is refused and the sound kept; the LV2 bundle downloads.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { findChromium, openPage } from './browser.mjs';
import { need, site } from './paths.mjs';

const executablePath = findChromium();
const skip = executablePath ? false : 'no chromium on PATH (Debian: apt-get install chromium)';
const kDefaults = [0, 128, 129, 32, 32, 32];
let session;
let dir;

before(async () => {
  if (skip) return;
  need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
  session = await openPage(executablePath, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, acceptDownloads: true });
  dir = mkdtempSync(path.join(tmpdir(), 'vornelle-presets-'));
});

after(async () => {
  await session?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

async function freshPage(url = session.url) {
  const page = await session.newPage();
  await page.goto(url);
  await page.evaluate(() => window.vornelle.ready);
  return page;
}

const values = (page) => page.evaluate(() => window.vornelle.params().map((p) => p.value));
const setValues = (page, v) =>
  page.evaluate((v) => window.vornelle.params().forEach((p, i) => window.vornelle.setParam(p.name, v[i])), v);
const chosen = (page) => page.locator('#preset option:checked').textContent();

test('the modified mark, Undo, Redo and Reset follow the preset', { skip }, async () => {
  const page = await freshPage();
  await page.selectOption('#preset', { label: 'Glass Bells' });
  const glass = await values(page);
  assert.ok(await page.locator('#modified').isHidden());
  await page.locator('#param-shape').focus();
  await page.keyboard.press('ArrowUp');
  assert.ok(await page.locator('#modified').isVisible(), 'a control moved');
  assert.equal(await chosen(page), 'Glass Bells', 'the preset stays chosen');
  await page.keyboard.press('ArrowDown');
  assert.ok(await page.locator('#modified').isHidden(), 'and back to the preset');
  await page.evaluate(() => window.vornelle.setParam('decay', 5));
  await page.click('#reset');
  assert.deepEqual(await values(page), glass, 'Reset: the preset’s values');
  await page.click('#undo');
  assert.equal((await values(page))[4], 5, 'Undo takes Reset back');
  await page.click('#redo');
  assert.deepEqual(await values(page), glass);
  await page.keyboard.press('Control+z');
  assert.equal((await values(page))[4], 5, 'Ctrl+Z undoes');
  await page.keyboard.press('Control+Shift+z');
  assert.deepEqual(await values(page), glass, 'Ctrl+Shift+Z redoes');
  // Twenty changes and more: each one undone in turn, back to the preset.
  for (let v = 1; v <= 25; ++v) await page.evaluate((v) => window.vornelle.setParam('waveform', v), v);
  for (let v = 24; v >= 20; --v) {
    await page.click('#undo');
    assert.equal((await values(page))[0], v);
  }
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('a saved preset comes back after a reload beside the factory ones, and can be deleted', { skip }, async () => {
  const page = await freshPage();
  const mine = [9, 56, 40, 64, 80, 100];
  await setValues(page, mine);
  await page.click('#save');
  await page.fill('#save-name', '  Night Drive ');
  await page.press('#save-name', 'Enter');
  assert.equal(await chosen(page), 'Night Drive');
  assert.deepEqual(await page.locator('#preset optgroup[label="Yours"] option').allTextContents(), ['Night Drive']);
  await page.evaluate(() => window.vornelle.setParam('shape', 1));
  await page.reload();
  await page.evaluate(() => window.vornelle.ready);
  assert.equal(await chosen(page), 'Night Drive', 'chosen after the reload');
  assert.ok(await page.locator('#modified').isVisible(), 'and still modified');
  await page.click('#reset');
  assert.deepEqual(await values(page), mine);
  // A name is needed; the form says so where the user is.
  await page.click('#save');
  await page.fill('#save-name', '   ');
  await page.press('#save-name', 'Enter');
  assert.match(await page.locator('#sound-message').textContent(), /Give the preset a name/);
  await page.click('#save-cancel');
  await page.click('#more');
  await page.click('#delete');
  assert.equal(await page.locator('#preset optgroup[label="Yours"]').count(), 0);
  assert.deepEqual(await values(page), mine, 'deleting keeps the sound');
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

// The file a button downloads, saved into the test's folder.
async function downloaded(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const file = path.join(dir, download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

test('a sound downloaded as a file opens again; a bad file is refused and changes nothing', { skip }, async () => {
  const page = await freshPage();
  await page.selectOption('#preset', { label: 'Metal Clang' });
  await page.evaluate(() => window.vornelle.setParam('release', 127));
  const sound = await values(page);
  await page.click('#more');
  const file = await downloaded(page, '#export');
  assert.equal(path.basename(file), 'metal-clang.vornelle.json');
  const json = JSON.parse(readFileSync(file, 'utf8'));
  assert.equal(json.name, 'Metal Clang');
  assert.equal(json.values.release, 127);
  await page.click('#reset');
  await page.setInputFiles('#import', file);
  await page.locator('#sound-message').waitFor({ state: 'visible' });
  assert.match(await page.locator('#sound-message').textContent(), /opened as your preset “Metal Clang”/);
  assert.deepEqual(await values(page), sound);
  assert.equal(await chosen(page), 'Metal Clang');
  assert.equal(await page.locator('#preset optgroup[label="Yours"] option').count(), 1);

  await page.click('#reset');
  const before = await values(page);
  const bad = [
    ['notes.json', 'not json at all', /notes\.json: This file is not a kx vornelle preset\./],
    ['far.json', JSON.stringify({ ...json, values: { ...json.values, lowpass: 400 } }), /far\.json: This preset: Lowpass 400 is outside 2 to 129\./],
  ];
  for (const [name, text, words] of bad) {
    await page.evaluate(() => (document.getElementById('sound-message').hidden = true));
    const bytes = path.join(dir, name);
    writeFileSync(bytes, text);
    await page.setInputFiles('#import', bytes);
    await page.locator('#sound-message').waitFor({ state: 'visible' });
    assert.match(await page.locator('#sound-message').textContent(), words);
    assert.deepEqual(await values(page), before, `${name}: the sound kept`);
  }
  assert.ok(await page.locator('#message').isHidden(), 'nothing at the top of the page');
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('a shared link opens the page with its sound, offline too; a bad one is refused, the sound kept', { skip }, async () => {
  const page = await freshPage();
  const shared = [12, 90, 33, 70, 10, 127];
  await setValues(page, shared);
  await page.click('#more');
  await page.click('#share');
  const link = await page.locator('#share-link').inputValue();
  assert.match(link, /#waveform=12&strength=90&lowpass=33&shape=70&decay=10&release=127$/);
  await page.evaluate(() => localStorage.clear());
  await page.close();

  // The service worker keeps the page, so the link opens with no network.
  const first = await freshPage();
  await first.evaluate(() => navigator.serviceWorker.ready);
  await first.reload();
  await first.evaluate(() => window.vornelle.ready);
  assert.deepEqual(await values(first), kDefaults);
  await session.context.setOffline(true);
  try {
    const opened = await freshPage(link);
    assert.deepEqual(await values(opened), shared);
    assert.match(await opened.locator('#sound-message').textContent(), /Opened the sound of the link/);
    assert.equal(await opened.evaluate(() => location.hash), '', 'the address keeps no sound a reload would reapply');
    await opened.close();
  } finally {
    await session.context.setOffline(false);
  }

  const keep = [3, 4, 5, 6, 7, 8];
  const bad = [
    ['#waveform=1&strength=2&lowpass=1&shape=4&decay=5&release=6', /Lowpass 1 is outside 2 to 129\. The link is not opened; your sound is kept\./],
    ['#waveform=1&strength=2&lowpass=3&shape=4&decay=5', /no Release/],
  ];
  for (const [hash, words] of bad) {
    const mine = await freshPage();
    await setValues(mine, keep);
    await mine.goto(`${session.url}${hash}`);
    await mine.evaluate(() => window.vornelle.ready);
    assert.match(await mine.locator('#sound-message').textContent(), words);
    assert.deepEqual(await values(mine), keep, 'the sound before it');
    await mine.evaluate(() => localStorage.clear());
    await mine.close();
  }
  assert.deepEqual(session.problems, []);
});

test('the LV2 bundle downloads as a tar of the preset', { skip }, async () => {
  const page = await freshPage();
  await page.selectOption('#preset', { label: 'Soft Sine' });
  await page.click('#more');
  const file = await downloaded(page, '#export-lv2');
  assert.equal(path.basename(file), 'kx-vornelle-soft-sine.lv2.tar');
  const listed = execFileSync('tar', ['-tf', file], { encoding: 'utf8' }).trim().split('\n');
  assert.deepEqual(listed, ['kx-vornelle-soft-sine.lv2/', 'kx-vornelle-soft-sine.lv2/manifest.ttl', 'kx-vornelle-soft-sine.lv2/soft-sine.ttl']);
  assert.match(await page.locator('#sound-message').textContent(), /~\/\.lv2/);
  await page.close();
});
