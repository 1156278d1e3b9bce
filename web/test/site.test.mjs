// The built site as it ships: the service worker keeps exactly the site's files, and its zip
// for static hosts is the same bytes for the same site, entries sorted, whatever the file times.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, utimesSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { need, repo, site } from './paths.mjs';

need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
const makeZip = path.join(repo, 'web/make_site_zip.sh');

function siteFiles(dir, prefix = '') {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? siteFiles(path.join(dir, e.name), `${prefix}${e.name}/`) : [`${prefix}${e.name}`],
  );
}

test('the service worker keeps every file of the site and nothing else', () => {
  const source = readFileSync(path.join(site, 'sw.js'), 'utf8');
  const list = /const kSiteFiles = \['\.\/', \.\.\.(\[[^\]]*\])\];/.exec(source);
  assert.ok(list, 'the built sw.js names its files in kSiteFiles');
  const kept = ['./', ...JSON.parse(list[1].replace(/'/g, '"'))];
  assert.ok(kept.includes('./'), 'the page itself, as the folder is asked for');
  // The worker itself is fetched by the browser past every worker, so it keeps no copy of it.
  const files = siteFiles(site).filter((f) => f !== 'sw.js');
  assert.deepEqual(kept.filter((f) => f !== './').sort(), files.sort());
});

const hasZip = ['zip', 'unzip'].every((tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0);
const skipZip = hasZip ? false : 'zip or unzip is not installed (Debian: zip, unzip)';

test('the site zip is the same bytes for the same site, its entries sorted', { skip: skipZip }, (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'vornelle-zip-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const copy = path.join(dir, 'site');
  cpSync(site, copy, { recursive: true });
  execFileSync(makeZip, [copy, path.join(dir, 'first.zip')]);
  // Other times on the files, as another checkout or build gives them.
  for (const file of siteFiles(copy)) utimesSync(path.join(copy, file), 1234567890, 1234567890);
  execFileSync(makeZip, [copy, path.join(dir, 'out/second.zip')]);
  const first = readFileSync(path.join(dir, 'first.zip'));
  assert.ok(first.equals(readFileSync(path.join(dir, 'out/second.zip'))), 'the same bytes');
  const names = execFileSync('unzip', ['-Z1', path.join(dir, 'first.zip')], { encoding: 'utf8' }).trim().split('\n');
  // The site, and the project's licence and notices beside it.
  const licences = ['LICENSE', 'NOTICES'];
  const expected = [...siteFiles(site), ...licences];
  assert.deepEqual(names, expected.sort((a, b) => (Buffer.from(a) < Buffer.from(b) ? -1 : 1)));
  execFileSync('unzip', ['-q', path.join(dir, 'first.zip'), '-d', path.join(dir, 'unzipped')]);
  for (const file of names) {
    const source = licences.includes(file) ? path.join(repo, file) : path.join(site, file);
    assert.ok(readFileSync(path.join(dir, 'unzipped', file)).equals(readFileSync(source)), file);
  }
});

test('the site zip refuses a folder that is not a built site', { skip: skipZip }, (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'vornelle-zip-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  assert.throws(() => execFileSync(makeZip, [dir, path.join(dir, 'x.zip')], { stdio: 'pipe' }), /not a built site/);
  assert.throws(() => execFileSync(makeZip, [dir], { stdio: 'pipe' }), /usage/);
});
