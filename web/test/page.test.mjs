// The page in headless Chromium: it loads cleanly and asks for nothing beyond its own files,
// its song render equals vornelle-render's float for float, its timed notes equal the native
// engine's, the computer keyboard plays and releases, Shape moves the picture and its text,
// and a broken file gives a message and changes nothing else.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { findChromium, openPage } from './browser.mjs';
import { midiFile } from './midi_writer.mjs';
import { native, need, reference, renderer, repo, site } from './paths.mjs';

const executablePath = findChromium();
const skip = executablePath ? false : 'no chromium on PATH (Debian: apt-get install chromium)';
const demo = path.join(repo, 'examples/demo.mid');
const screenshot = path.join(site, '..', 'screenshot.png');

let session;
let dir;

before(async () => {
  if (skip) return;
  need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
  need(renderer, `build ${native} with cmake --build --preset release`);
  dir = mkdtempSync(path.join(tmpdir(), 'vornelle-page-'));
  session = await openPage(executablePath);
});

after(async () => {
  await session?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const kFormatFloat = 3; // WAVE_FORMAT_IEEE_FLOAT
const kFormatExtensible = 0xfffe; // the real format is then the first two bytes of the subformat

// A float WAV's samples (the data chunk of an IEEE float file, plain or extensible).
function wavFloats(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  for (let at = 12; at + 8 <= bytes.length; ) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      let tag = bytes.readUInt16LE(at + 8);
      if (tag === kFormatExtensible) tag = bytes.readUInt16LE(at + 8 + 24);
      assert.equal(tag, kFormatFloat, 'an IEEE float WAV');
    }
    if (id === 'data') return new Float32Array(bytes.buffer.slice(bytes.byteOffset + at + 8, bytes.byteOffset + at + 8 + size));
    at += 8 + size + (size & 1);
  }
  throw new Error(`${file}: no data chunk`);
}

// The page's floats, carried out of the browser as base64.
async function inPage(page, fn, ...args) {
  const text = await page.evaluate(
    async ([source, args]) => {
      const samples = await new Function(`return (${source})`)()(...args);
      const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(binary);
    },
    [fn.toString(), args],
  );
  const buffer = Buffer.from(text, 'base64');
  return new Float32Array(buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + buffer.byteLength));
}

function assertSameFloats(page, expected, what) {
  assert.equal(page.length, expected.length, `${what}: length`);
  let first = -1;
  for (let i = 0; i < page.length && first < 0; ++i) if (!Object.is(page[i], expected[i])) first = i;
  assert.equal(first, -1, `${what}: first difference at frame ${first}: ${page[first]} against ${expected[first]}`);
  assert.ok(page.some((s) => s !== 0), `${what} sounds`);
}

function waitForLevel(page, test, timeout) {
  return page.waitForFunction(test, null, { timeout, polling: 50 });
}

test('the page loads with its controls, its texts and no console error', { skip }, async () => {
  const { page, problems } = session;
  const params = await page.evaluate(() => window.vornelle.params().map((p) => [p.name, p.value, p.text]));
  assert.deepEqual(params.slice(0, 4), [
    ['Waveform', 0, '0'],
    ['Strength', 128, '128'],
    ['Lowpass', 129, '128 bins'],
    ['Shape', 32, '1.00'],
  ]);
  assert.match(params[4][2], /^\d+\.\d\d ms$/);
  const presets = await page.locator('#preset option').allTextContents();
  assert.equal(presets.length, 9, 'a blank choice and the eight presets');
  assert.ok(presets.includes('Glass Bells'));
  assert.ok(await page.locator('#start').isVisible(), 'it asks for a click before the sound starts');
  assert.deepEqual(problems, []);
});

test('renderSong equals vornelle-render float for float', { skip }, async (t) => {
  // The demo (format 1, five tracks, tempo changes) at the defaults, and a format-1 file with a
  // tempo map, notes on the drum channel and every option moved.
  const tempoSong = path.join(dir, 'tempo-map.mid');
  midiFile(tempoSong);
  const cases = [
    { name: 'demo', file: demo, options: {}, args: [] },
    {
      name: 'tempo map',
      file: tempoSong,
      options: { rate: 48000, bpm: 97, tpb: 3, tail: 2, channels: '1-16', waveform: 9, strength: 56, lowpass: 40, shape: 64, decay: 80, release: 100 },
      args: ['--rate', '48000', '--bpm', '97', '--tpb', '3', '--tail', '2', '--channels', '1-16', '--waveform', '9',
        '--strength', '56', '--lowpass', '40', '--shape', '64', '--decay', '80', '--release', '100'],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const out = path.join(dir, `${c.name}.wav`);
      execFileSync(renderer, [c.file, '-o', out, '--gain', '0', '--format', 'wavfloat', ...c.args], { stdio: 'pipe' });
      const bytes = [...readFileSync(c.file)];
      const page = await inPage(
        session.page,
        (b, o) => window.vornelle.renderSong(new Uint8Array(b), o),
        bytes,
        c.options,
      );
      assertSameFloats(page, wavFloats(out), c.name);
    });
  }
});

test('renderNotes of one note equals the native engine driven the same way', { skip }, async () => {
  const out = path.join(dir, 'note.f32');
  execFileSync(reference, ['notes', out, '44100', '40000', 'p=3:48', '300:57:100', '30000:57:0']);
  const expected = new Float32Array(readFileSync(out).buffer.slice(0));
  const page = await inPage(session.page, () =>
    window.vornelle.renderNotes(
      [
        { frame: 300, note: 57, velocity: 100 },
        { frame: 30000, note: 57, velocity: 0 },
      ],
      { rate: 44100, frames: 40000, shape: 48 },
    ),
  );
  assertSameFloats(page, expected, 'one note');
});

test('a key on the computer keyboard sounds, and fades after its release', { skip }, async () => {
  const { page, problems } = session;
  await page.evaluate(() => window.vornelle.setParam('release', 20));
  await page.keyboard.down('KeyZ');
  await waitForLevel(page, () => window.vornelle.level() > 0.05, 5000);
  assert.ok(await page.locator('#start').isHidden(), 'the key press started the sound');
  await page.keyboard.up('KeyZ');
  await waitForLevel(page, () => window.vornelle.level() < 1e-4, 5000);
  // Headless Chromium offers no MIDI device (or refuses): the page says so and plays on.
  assert.match(await page.locator('#midi-status').textContent(), /^MIDI input: (not allowed|not offered|no device)/);
  assert.deepEqual(problems, []);
});

test('a key of the on-screen keyboard sounds under the mouse and a finger, and fades after', { skip }, async (t) => {
  const { page, problems } = session;
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  const ways = [
    { name: 'mouse', key: 4, press: async (p) => (await page.mouse.move(p.x, p.y), page.mouse.down()), release: () => page.mouse.up() },
    { name: 'finger', key: 6, touch: true, press: (p) => touch('touchStart', [p]), release: () => touch('touchEnd', []) },
  ];
  for (const way of ways) {
    await t.test(way.name, async () => {
      if (way.touch) await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
      const key = page.locator('#keyboard .key.white').nth(way.key);
      const box = await key.boundingBox();
      await way.press({ x: box.x + box.width / 2, y: box.y + box.height - 10 });
      await waitForLevel(page, () => window.vornelle.level() > 0.05, 5000);
      assert.match(await key.getAttribute('class'), /down/);
      await way.release();
      await waitForLevel(page, () => window.vornelle.level() < 1e-4, 5000);
      assert.doesNotMatch(await key.getAttribute('class'), /down/);
      if (way.touch) await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    });
  }
  await cdp.detach();
  assert.deepEqual(problems, []);
});

test('moving Shape changes the played period and its text', { skip }, async () => {
  const { page } = session;
  const before = await page.evaluate(() => Array.from(window.vornelle.playedPeriod().played));
  const slider = page.locator('#param-shape');
  await slider.focus();
  for (let i = 0; i < 32; ++i) await page.keyboard.press('ArrowRight');
  assert.equal(await page.locator('#text-shape').textContent(), '2.00');
  const moved = await page.evaluate(() => {
    const p = window.vornelle.playedPeriod();
    return { shape: p.shape, played: Array.from(p.played) };
  });
  assert.equal(moved.shape, 64);
  assert.notDeepEqual(moved.played, before);
  await page.selectOption('#preset', { label: 'Glass Bells' });
  const glass = await page.evaluate(() => window.vornelle.params().map((p) => p.value));
  const presets = await page.evaluate(() => window.vornelle.presets());
  assert.deepEqual(glass, presets.find((p) => p.name === 'Glass Bells').values);
  await page.click('#reset');
  assert.equal(await page.locator('#text-shape').textContent(), '1.00');
  assert.deepEqual(await page.evaluate(() => window.vornelle.params().map((p) => p.value)), [0, 128, 129, 32, 32, 32]);
});

test('a file that is not MIDI, or a corrupt one, gives a message and changes nothing else', { skip }, async () => {
  const { page, problems } = session;
  await page.click('#demo');
  await page.waitForFunction(() => document.getElementById('song-status').textContent.startsWith('demo.mid:'));
  const status = await page.locator('#song-status').textContent();
  const download = await page.locator('#download').getAttribute('href');
  const values = await page.evaluate(() => window.vornelle.params().map((p) => p.value));
  const demoBytes = readFileSync(demo);
  const broken = [
    { name: 'notes.txt', buffer: Buffer.from('these are not the notes you are looking for\n'), message: /notes\.txt: .*not a MIDI file/ },
    { name: 'cut.mid', buffer: demoBytes.subarray(0, 60), message: /cut\.mid: / },
    { name: 'empty.mid', buffer: Buffer.alloc(0), message: /empty\.mid: .*empty/ },
  ];
  // Opened through the file chooser, or dropped on the page (the last one).
  const drop = ([name, bytes]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], name, { type: 'audio/midi' }));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  };
  for (const [i, file] of broken.entries()) {
    if (i === broken.length - 1) await page.evaluate(drop, [file.name, [...file.buffer]]);
    else await page.setInputFiles('#song-file', { name: file.name, mimeType: 'audio/midi', buffer: file.buffer });
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.locator('#message').textContent(), file.message);
    assert.equal(await page.locator('#song-status').textContent(), status, 'the song before it stays');
    assert.equal(await page.locator('#download').getAttribute('href'), download);
    assert.deepEqual(await page.evaluate(() => window.vornelle.params().map((p) => p.value)), values);
    await page.evaluate(() => (document.getElementById('message').hidden = true));
  }
  assert.deepEqual(problems, []);
});

test('a screenshot of the page for the README', { skip }, async () => {
  const { page } = session;
  await page.selectOption('#preset', { label: 'Glass Bells' });
  await page.keyboard.down('KeyC');
  await page.keyboard.down('KeyB');
  await page.waitForTimeout(300);
  mkdirSync(path.dirname(screenshot), { recursive: true });
  await page.screenshot({ path: screenshot, fullPage: true });
  await page.keyboard.up('KeyC');
  await page.keyboard.up('KeyB');
  assert.ok(readFileSync(screenshot).length > 10000);
});
