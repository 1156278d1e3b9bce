// The page in headless Chromium, on a desktop screen (1280 x 800) and a phone's (390 x 844,
// touch): it loads cleanly and asks for nothing beyond its own files; nothing is wider than the
// screen; its song render equals vornelle-render's float for float; twenty held keys and the
// songs it plays stay below full scale; keys are named as MIDI names them; Tab reaches every
// control; messages appear where the user acted; bad calls of window.vornelle are refused.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { kCeiling } from '../js/output_level.js';
import { fakeMidiDevices, findChromium, openPage } from './browser.mjs';
import { midiFile } from './midi_writer.mjs';
import { native, need, reference, renderer, repo, site } from './paths.mjs';

const executablePath = findChromium();
const skip = executablePath ? false : 'no chromium on PATH (Debian: apt-get install chromium)';
const demo = path.join(repo, 'examples/demo.mid');
const screenshots = path.join(site, '..', 'screenshots');

const kScreens = {
  desktop: { viewport: { width: 1280, height: 800 } },
  phone: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
};
const sessions = {};
let dir;

before(async () => {
  if (skip) return;
  need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
  need(renderer, `build ${native} with cmake --build --preset release`);
  dir = mkdtempSync(path.join(tmpdir(), 'vornelle-page-'));
  for (const [name, options] of Object.entries(kScreens)) sessions[name] = await openPage(executablePath, options);
});

after(async () => {
  for (const session of Object.values(sessions)) await session.close();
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

// The Start button stays where it is once the sound runs, and says so.
function soundOn(page) {
  return page.waitForFunction(() => document.getElementById('start').textContent === 'Sound on');
}

// The name a screen reader is given for an element, as Chromium's accessibility tree has it.
async function accessibleName(locator) {
  const line = await locator.ariaSnapshot();
  return /"(.*)"/.exec(line)?.[1] ?? '';
}

function waitForLevel(page, test, timeout) {
  return page.waitForFunction(test, null, { timeout, polling: 50 });
}

// The loudest the page sounded over `ms` (read every animation frame, each read a window of
// 2048 frames, so no sample is missed), ahead of the limiter too, and whether LIMIT lit.
function loudest(page, ms) {
  return page.evaluate(
    (ms) =>
      new Promise((resolve) => {
        const result = { out: 0, before: 0, lit: false };
        const end = performance.now() + ms;
        const look = () => {
          result.out = Math.max(result.out, window.vornelle.level());
          result.before = Math.max(result.before, window.vornelle.levelBeforeLimiter());
          result.lit ||= document.getElementById('clip').classList.contains('on');
          if (performance.now() < end) requestAnimationFrame(look);
          else resolve(result);
        };
        look();
      }),
    ms,
  );
}

// A fresh page of a session's browser (its settings kept, the sound not yet started).
async function freshPage(session, url = session.url) {
  const page = await session.newPage();
  await page.goto(url);
  await page.evaluate(() => window.vornelle.ready);
  return page;
}

// Sound started, every note cut, the settings the tests expect back.
async function quiet(page) {
  await page.evaluate(() => {
    window.vornelle.panic();
    window.vornelle.params().forEach((p) => window.vornelle.setParam(p.name, p.default));
  });
  await page.locator('#volume').fill('-6');
  await page.locator('#velocity').fill('100');
}

test('the page loads with its controls, its texts and no console error', { skip }, async () => {
  const { page, problems } = sessions.desktop;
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

test('nothing is wider than the screen, and the keyboard fits it', { skip }, async (t) => {
  const rows = [
    // [screen, white keys, computer keys shown on the keys]
    ['desktop', 22, true],
    ['phone', 8, false],
  ];
  for (const [screen, whites, letters] of rows) {
    await t.test(screen, async () => {
      const { page, problems } = sessions[screen];
      const layout = await page.evaluate(() => ({
        width: innerWidth,
        scrolled: document.documentElement.scrollWidth,
        wider: [...document.querySelectorAll('body *')]
          .filter((e) => e.getClientRects().length > 0 && e.getBoundingClientRect().right > innerWidth + 0.5)
          .map((e) => e.id || e.className || e.tagName),
      }));
      assert.equal(layout.scrolled, layout.width, 'no sideways scroll');
      assert.deepEqual(layout.wider, [], 'every element inside the screen');
      assert.equal(await page.locator('#keyboard .key.white').count(), whites);
      const keyWidth = (await page.locator('#keyboard .key.white').first().boundingBox()).width;
      assert.ok(keyWidth >= 44, `keys a finger can hit (${keyWidth} px)`);
      assert.equal(await page.locator('#keyboard .letter').first().isVisible(), letters);
      assert.deepEqual(problems, []);
    });
  }
});

test('keys are named as MIDI names notes, and the keyboard ends where the machine does', { skip }, async () => {
  const { page } = sessions.desktop;
  const label = (note) => accessibleName(page.locator(`#keyboard .key[data-note="${note}"]`));
  assert.equal(await page.locator('#octave').textContent(), 'from C3');
  const rows = [
    // [MIDI note, what its key says]
    [48, 'C3 Z (computer key)'],
    [60, 'C4 Q (computer key)'],
    [69, 'A4 Y (computer key)'],
    [61, 'C#4 2 (computer key)'],
    [78, 'F#5'],
  ];
  for (const [note, expected] of rows) assert.equal(await label(note), expected, `MIDI ${note}`);
  // Each key's name starts with what it shows, on a phone (no computer keys) too.
  for (const screen of Object.keys(kScreens)) {
    const keys = sessions[screen].page.locator('#keyboard .key');
    for (let i = 0; i < (await keys.count()); ++i) {
      const shown = (await keys.nth(i).innerText()).replace(/\s+/g, ' ').trim();
      const name = await accessibleName(keys.nth(i));
      assert.ok(name.startsWith(shown), `${screen}: "${name}" starts with "${shown}"`);
    }
  }
  assert.equal(await page.locator('#keyboard .key[data-note="60"] .name').textContent(), 'C4');
  while (await page.locator('#octave-up').isEnabled()) await page.click('#octave-up');
  const notes = await page.locator('#keyboard .key').evaluateAll((keys) => keys.map((k) => Number(k.dataset.note)));
  assert.equal(Math.max(...notes), 119, 'the top key is the machine\'s last note');
  assert.match(await label(119), /^B8/);
  while (await page.locator('#octave-down').isEnabled()) await page.click('#octave-down');
  assert.equal(await page.locator('#octave').textContent(), 'from C-1');
  for (let i = 0; i < 4; ++i) await page.click('#octave-up');
  assert.equal(await page.locator('#octave').textContent(), 'from C3');
});

test('the value texts are for the rate the sound runs at, before and after it starts', { skip }, async () => {
  const session = sessions.desktop;
  const page = await freshPage(session);
  const texts = () => page.evaluate(() => window.vornelle.params().map((p) => p.text));
  const before = await texts();
  const rate = await page.evaluate(() => window.vornelle.rate());
  assert.match(await page.locator('#text-rate').textContent(), new RegExp(`${rate} Hz`));
  await page.click('#start');
  await soundOn(page);
  assert.equal(await page.evaluate(() => window.vornelle.rate()), rate);
  assert.deepEqual(await texts(), before);
  const decay = page.locator('#param-decay');
  assert.equal(await decay.getAttribute('aria-valuetext'), before[4], 'the slider tells a screen reader the text');
  await page.close();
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
        sessions.desktop.page,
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
  const page = await inPage(sessions.desktop.page, () =>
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

test('window.vornelle refuses notes and tails that are not numbers in range', { skip }, async () => {
  const { page, problems } = sessions.desktop;
  const calls = [
    'noteOn(NaN)',
    'noteOn(60.5)',
    'noteOn(128)',
    'noteOn(-1)',
    "noteOn('60')",
    'noteOn(60, 200)',
    'noteOn(60, NaN)',
    'noteOff(NaN)',
    "setParam('shape', NaN)",
    "renderNotes([{ frame: 0, note: 60, velocity: 100 }], { tail: -1 })",
    "renderNotes([{ frame: 0, note: 60, velocity: 100 }], { tail: NaN })",
    "renderNotes([{ frame: 0, note: 60, velocity: 100 }], { tail: 'abc' })",
    'renderSong(new Uint8Array(14), { tail: -1 })',
  ];
  const kinds = await page.evaluate(async (calls) => {
    const out = [];
    for (const call of calls) {
      try {
        await new Function(`return window.vornelle.${call}`)();
        out.push('accepted');
      } catch (error) {
        out.push(error.name);
      }
    }
    return out;
  }, calls);
  assert.deepEqual(Object.fromEntries(calls.map((c, i) => [c, kinds[i]])), Object.fromEntries(calls.map((c) => [c, 'RangeError'])));
  // What is in range still plays, the tail included.
  const frames = await page.evaluate(async () => {
    const samples = await window.vornelle.renderNotes([{ frame: 0, note: 60, velocity: 100 }, { frame: 4410, note: 60, velocity: 0 }], { tail: 0.5 });
    return samples.length;
  });
  assert.ok(frames > 4410, `the notes and their release (${frames} frames)`);
  assert.deepEqual(problems, []);
});

test('a key on the computer keyboard sounds, and fades after its release', { skip }, async () => {
  const { page, problems } = sessions.desktop;
  await page.evaluate(() => window.vornelle.setParam('release', 20));
  await page.keyboard.down('KeyZ');
  await waitForLevel(page, () => window.vornelle.level() > 0.02, 5000);
  assert.equal(await page.locator('#start').textContent(), 'Sound on', 'the key press started the sound');
  await page.keyboard.up('KeyZ');
  await waitForLevel(page, () => window.vornelle.level() < 1e-4, 5000);
  // Headless Chromium offers no MIDI device (or refuses): the page says so and plays on.
  assert.match(await page.locator('#midi-status').textContent(), /^(To play from a MIDI keyboard, allow|This browser offers no MIDI|MIDI: connect)/);
  assert.ok(await page.locator('#midi-choice').isHidden(), 'no device to choose');
  await quiet(page);
  assert.deepEqual(problems, []);
});

test('a key of the on-screen keyboard sounds under the mouse and a finger, and fades after', { skip }, async (t) => {
  const { page, problems } = sessions.desktop;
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
      await waitForLevel(page, () => window.vornelle.level() > 0.02, 5000);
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

test('a key struck near its end plays louder than one struck near its top', { skip }, async () => {
  const page = await freshPage(sessions.desktop);
  await page.click('#start');
  await soundOn(page);
  await page.evaluate(() => window.vornelle.setParam('release', 20));
  // The level the held note settles to (its onset peaks closer together than its body).
  const strike = async (fraction) => {
    const box = await page.locator('#keyboard .key.white').nth(2).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height * fraction);
    await page.mouse.down();
    await page.waitForTimeout(400);
    const out = await page.evaluate(() => window.vornelle.level());
    await page.mouse.up();
    await waitForLevel(page, () => window.vornelle.level() < 1e-4, 5000);
    return out;
  };
  const soft = await strike(0.05);
  const loud = await strike(0.95);
  assert.ok(soft > 0.005, `the soft strike sounds (${soft})`);
  assert.ok(loud > 2 * soft, `near the end ${loud}, near the top ${soft}`);
  await quiet(page);
  await page.close();
});

test('the space bar holds notes past their release until it is pressed again', { skip }, async () => {
  const { page } = sessions.desktop;
  await page.evaluate(() => window.vornelle.setParam('release', 20));
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('Space');
  assert.equal(await page.locator('#sustain').getAttribute('aria-pressed'), 'true');
  await page.keyboard.press('KeyX');
  await page.waitForTimeout(600);
  assert.ok((await page.evaluate(() => window.vornelle.level())) > 0.01, 'the note held by the pedal');
  await page.keyboard.press('Space');
  assert.equal(await page.locator('#sustain').getAttribute('aria-pressed'), 'false');
  await waitForLevel(page, () => window.vornelle.level() < 1e-4, 5000);
  await quiet(page);
});

test('Stop all lets each note fade with its release; Panic cuts every sound at once', { skip }, async (t) => {
  const { page } = sessions.desktop;
  const rows = [
    // [button, sounding 150 ms after]
    ['#stop', true],
    ['#panic', false],
  ];
  for (const [button, fading] of rows) {
    await t.test(button, async () => {
      await page.evaluate(() => window.vornelle.setParam('release', 255));
      await page.evaluate(() => [48, 52, 55].forEach((n) => window.vornelle.noteOn(n)));
      await waitForLevel(page, () => window.vornelle.level() > 0.02, 5000);
      await page.click(button);
      await page.waitForTimeout(150);
      const level = await page.evaluate(() => window.vornelle.level());
      assert.equal(level > 1e-3, fading, `level ${level}`);
      await quiet(page);
      await waitForLevel(page, () => window.vornelle.level() < 1e-4, 5000);
    });
  }
});

test('twenty held keys stay below full scale, the limiter holding them', { skip }, async (t) => {
  const codes = ['KeyZ', 'KeyS', 'KeyX', 'KeyD', 'KeyC', 'KeyV', 'KeyG', 'KeyB', 'KeyH', 'KeyN', 'KeyJ', 'KeyM',
    'KeyQ', 'Digit2', 'KeyW', 'Digit3', 'KeyE', 'KeyR', 'Digit5', 'KeyT'];
  // On the desktop twenty computer keys; on the phone twenty notes through window.vornelle.
  const ways = {
    desktop: {
      down: (page) => codes.reduce((p, code) => p.then(() => page.keyboard.down(code)), Promise.resolve()),
      up: (page) => codes.reduce((p, code) => p.then(() => page.keyboard.up(code)), Promise.resolve()),
    },
    phone: {
      down: (page) => page.evaluate(() => [...Array(20).keys()].forEach((i) => window.vornelle.noteOn(48 + i, 127))),
      up: (page) => page.evaluate(() => [...Array(20).keys()].forEach((i) => window.vornelle.noteOff(48 + i))),
    },
  };
  for (const [screen, way] of Object.entries(ways)) {
    await t.test(screen, async () => {
      const { page, problems } = sessions[screen];
      await page.evaluate(() => window.vornelle.start());
      await page.evaluate(() => window.vornelle.setParam('release', 20));
      await page.locator('#volume').fill('0');
      await page.locator('#velocity').fill('127');
      await way.down(page);
      const held = await loudest(page, 1500);
      await way.up(page);
      assert.ok(held.before > 1, `the chord would clip without the limiter (${held.before})`);
      assert.ok(held.out <= kCeiling + 1e-6 && held.out > 0.5, `the page's peak ${held.out}`);
      assert.ok(held.lit, 'LIMIT lit');
      await quiet(page);
      assert.deepEqual(problems, []);
    });
  }
});

test('the demo song plays as its download holds it, below full scale, and the song line says what it left out', { skip }, async (t) => {
  const { page, problems } = sessions.desktop;
  // The notes vornelle-render's summary counts for the demo at these options.
  const summary = (args) => {
    const run = spawnSync(renderer, [demo, '-o', path.join(dir, 'summary.wav'), ...args], { encoding: 'utf8' });
    return run.stdout + run.stderr;
  };
  const played = (args) => Number(/(\d+) played/.exec(summary(args))[1]);
  const drumNotes = Number(/left out: (\d+) drum notes on channel 10/.exec(summary([]))[1]);
  const rows = [
    // [drum channel played, renderer's channels, what the song line says]
    [false, [], new RegExp(`; left out: ${drumNotes} drum notes on channel 10; rendered`)],
    [true, ['--channels', '1-16'], /every channel played; rendered/],
  ];
  for (const [drums, args, says] of rows) {
    await t.test(drums ? 'with the drums' : 'without the drums', async () => {
      await page.locator('#drums').setChecked(drums);
      await page.locator('#volume').fill('0');
      await page.evaluate(() => (document.getElementById('song-status').textContent = ''));
      await page.click('#demo');
      await page.waitForFunction(() => document.getElementById('song-status').textContent.startsWith('demo.mid:'));
      await page.waitForFunction(() => document.getElementById('song-play').textContent === 'Stop');
      const rate = await page.evaluate(() => window.vornelle.rate());
      const status = await page.locator('#song-status').textContent();
      assert.match(status, says);
      assert.match(status, new RegExp(`^demo\\.mid: 19\\.0 s, ${played([...args, '--rate', String(rate)])} notes`));
      assert.match(status, new RegExp(`rendered at ${rate} Hz`));
      if (!drums) {
        // The whole song: its level ahead of the limiter is the download's, peak -1 dBFS.
        const heard = await loudest(page, 20000);
        assert.ok(heard.before <= kCeiling + 1e-4 && heard.before > 0.8, `the song's peak ${heard.before}`);
        assert.ok(heard.out < 1 && !heard.lit, `below full scale (${heard.out}), the limiter idle (LIMIT ${heard.lit})`);
        await page.waitForFunction(() => document.getElementById('song-play').textContent === 'Play');
      } else {
        await page.click('#song-play');
        assert.equal(await page.locator('#song-play').textContent(), 'Play');
      }
    });
  }
  await page.locator('#drums').setChecked(false);
  await quiet(page);
  assert.deepEqual(problems, []);
});

test('moving Shape changes the played period and its text', { skip }, async () => {
  const { page } = sessions.desktop;
  const before = await page.evaluate(() => Array.from(window.vornelle.playedPeriod().played));
  const slider = page.locator('#param-shape');
  await slider.focus();
  for (let i = 0; i < 32; ++i) await page.keyboard.press('ArrowRight');
  assert.equal(await page.locator('#param-shape-text').textContent(), '2.00');
  assert.equal(await slider.getAttribute('aria-valuetext'), '2.00');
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
  await page.evaluate(() => window.vornelle.setParam('shape', 100));
  await page.click('#reset');
  assert.deepEqual(await page.evaluate(() => window.vornelle.params().map((p) => p.value)), glass, 'Reset returns to the preset');
  await page.selectOption('#preset', 'no preset');
  await page.click('#reset');
  assert.equal(await page.locator('#param-shape-text').textContent(), '1.00');
  assert.deepEqual(await page.evaluate(() => window.vornelle.params().map((p) => p.value)), [0, 128, 129, 32, 32, 32], 'and to the defaults without one');
});

test('Tab reaches every control, the keys and the file chooser included', { skip }, async (t) => {
  for (const screen of Object.keys(kScreens)) {
    await t.test(screen, async () => {
      const page = await freshPage(sessions[screen]);
      // Every control a user can see, by a name that tells them apart.
      const controls = await page.evaluate(() =>
        [...document.querySelectorAll('button, select, input, a[href], [tabindex="0"]')]
          .filter((e) => !e.disabled && !e.closest('[hidden]') && (e.getClientRects().length > 0 || e.type === 'file'))
          .map((e) => e.id || `key ${e.dataset.note}`),
      );
      assert.ok(controls.includes('song-file') && controls.some((c) => c.startsWith('key ')));
      const reached = new Set();
      await page.evaluate(() => document.activeElement?.blur());
      for (let i = 0; i < controls.length + 5; ++i) {
        await page.keyboard.press('Tab');
        reached.add(await page.evaluate(() => {
          const e = document.activeElement;
          return e.id || (e.dataset.note ? `key ${e.dataset.note}` : e.tagName);
        }));
      }
      assert.deepEqual(controls.filter((c) => !reached.has(c)), [], 'controls Tab never reached');
      // The focused key plays with Enter, and the arrows move along the keys.
      await page.keyboard.press('Shift+Tab');
      while (!(await page.evaluate(() => document.activeElement.classList.contains('key')))) await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('ArrowRight');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.note), '49');
      await page.keyboard.down('Enter');
      await waitForLevel(page, () => window.vornelle.level() > 0.005, 5000);
      await page.keyboard.up('Enter');
      await page.close();
    });
  }
});

test('with several MIDI devices, the one chosen plays and is remembered', { skip }, async () => {
  const session = sessions.desktop;
  const page = await session.newPage();
  await fakeMidiDevices(page);
  const open = async () => {
    await page.goto(session.url);
    await page.evaluate(() => window.vornelle.ready);
    await page.click('#start');
    await page.locator('#midi-choice').waitFor({ state: 'visible' });
  };
  await open();
  assert.deepEqual(await page.locator('#midi-device option').allTextContents(), ['every device', 'Keys A', 'Pads B']);
  const listening = () => page.evaluate(() => window.fakeInputs.map((i) => typeof i.onmidimessage === 'function'));
  assert.deepEqual(await listening(), [true, true], 'every device at first');
  await page.selectOption('#midi-device', 'b');
  assert.deepEqual(await listening(), [false, true]);
  await page.evaluate(() => window.fakeInputs[1].onmidimessage({ data: Uint8Array.of(0x90, 60, 100) }));
  await waitForLevel(page, () => window.vornelle.level() > 0.02, 5000);
  await page.evaluate(() => window.fakeInputs[1].onmidimessage({ data: Uint8Array.of(0x80, 60, 0) }));
  await open();
  assert.equal(await page.locator('#midi-device').inputValue(), 'b', 'the choice kept');
  assert.deepEqual(await listening(), [false, true]);
  await page.evaluate(() => localStorage.clear());
  await page.close();
  assert.deepEqual(session.problems, []);
});

test('a refused file gives its message in the Song panel and changes nothing else', { skip }, async (t) => {
  const demoBytes = readFileSync(demo);
  const broken = [
    { name: 'notes.txt', buffer: Buffer.from('these are not the notes you are looking for\n'), message: /notes\.txt: .*not a MIDI file/ },
    { name: 'cut.mid', buffer: demoBytes.subarray(0, 60), message: /cut\.mid: / },
    { name: 'empty.mid', buffer: Buffer.alloc(0), message: /empty\.mid: .*empty/, drop: 'header' },
    { name: 'dropped.txt', buffer: Buffer.from('no'), message: /dropped\.txt: /, drop: '#picture' },
  ];
  // Opened through the file chooser, or dropped anywhere on the page.
  const drop = ([name, bytes, where]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], name, { type: 'audio/midi' }));
    document.querySelector(where).dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  };
  for (const screen of Object.keys(kScreens)) {
    await t.test(screen, async () => {
      const { page, problems } = sessions[screen];
      await page.locator('#volume').fill('-40');
      await page.evaluate(() => (document.getElementById('song-status').textContent = ''));
      await page.click('#demo');
      await page.waitForFunction(() => document.getElementById('song-status').textContent.startsWith('demo.mid:'));
      const status = await page.locator('#song-status').textContent();
      const download = await page.locator('#download').getAttribute('href');
      const values = await page.evaluate(() => window.vornelle.params().map((p) => p.value));
      await page.evaluate(() => window.scrollTo(0, 0));
      for (const file of broken) {
        if (file.drop) await page.evaluate(drop, [file.name, [...file.buffer], file.drop]);
        else await page.setInputFiles('#song-file', { name: file.name, mimeType: 'audio/midi', buffer: file.buffer });
        const message = page.locator('#song-message');
        await message.waitFor({ state: 'visible' });
        assert.match(await message.textContent(), file.message);
        const where = await page.evaluate(() => {
          const box = document.getElementById('song-message').getBoundingClientRect();
          const panel = document.getElementById('song').getBoundingClientRect();
          // A pixel's rounding either way.
          return { inPanel: box.top >= panel.top && box.bottom <= panel.bottom, onScreen: box.top >= -1 && box.bottom <= innerHeight + 1 };
        });
        assert.deepEqual(where, { inPanel: true, onScreen: true }, `${file.name}: the message where the file went`);
        assert.ok(await page.locator('#message').isHidden(), 'nothing at the top of the page');
        assert.equal(await page.locator('#song-status').textContent(), status, 'the song before it stays');
        assert.equal(await page.locator('#download').getAttribute('href'), download);
        assert.deepEqual(await page.evaluate(() => window.vornelle.params().map((p) => p.value)), values);
        await page.evaluate(() => (document.getElementById('song-message').hidden = true));
      }
      await page.click('#panic');
      await quiet(page);
      assert.deepEqual(problems, []);
    });
  }
});

test('where the page cannot sound, it says why in the Play panel', { skip }, async (t) => {
  const session = sessions.phone;
  const rows = [
    // [how, what it says]
    ['served over plain http on a LAN name', null, /https.*localhost/],
    ['no Web Audio', () => delete window.AudioContext, /no Web Audio/],
    ['no AudioWorklet', () => delete window.AudioWorkletNode, /no AudioWorklet/],
  ];
  for (const [how, script, says] of rows) {
    await t.test(how, async () => {
      const page = await session.newPage();
      if (script) await page.addInitScript(script);
      await page.goto(script ? session.url : session.lanUrl);
      await page.evaluate(() => window.vornelle.ready);
      const message = page.locator('#play-message');
      assert.match(await message.textContent(), says);
      assert.ok(await message.isVisible());
      assert.ok(await page.locator('#play #play-message').isVisible(), 'in the Play panel');
      assert.ok(await page.locator('#start').isDisabled(), 'no Start that cannot work');
      await page.locator('#keyboard .key.white').first().tap();
      assert.match(await message.textContent(), says, 'a key says the same, no other error');
      assert.ok(await page.locator('#message').isHidden());
      await page.close();
    });
  }
  assert.deepEqual(session.problems, []);
});

test('the last settings are remembered, and unreadable ones fall back to the defaults', { skip }, async () => {
  const session = sessions.desktop;
  const page = await freshPage(session);
  await page.evaluate(() => window.vornelle.setParam('shape', 64));
  await page.locator('#volume').fill('-12');
  await page.locator('#drums').setChecked(true);
  await page.click('#octave-up');
  await page.reload();
  await page.evaluate(() => window.vornelle.ready);
  assert.equal(await page.evaluate(() => window.vornelle.params()[3].value), 64);
  assert.equal(await page.locator('#volume').inputValue(), '-12');
  assert.equal(await page.locator('#volume-text').textContent(), '−12 dB');
  assert.ok(await page.locator('#drums').isChecked());
  assert.equal(await page.locator('#octave').textContent(), 'from C4');
  for (const kept of ['not json', '{"values":[999,"x",null],"volumeDb":5,"firstNote":-12,"velocity":0}', 'null']) {
    await page.evaluate((kept) => localStorage.setItem('kx-vornelle.settings', kept), kept);
    await page.reload();
    await page.evaluate(() => window.vornelle.ready);
    assert.deepEqual(await page.evaluate(() => window.vornelle.params().map((p) => p.value)), [0, 128, 129, 32, 32, 32], kept);
    assert.equal(await page.locator('#volume').inputValue(), '-6', kept);
    assert.equal(await page.locator('#octave').textContent(), 'from C3', kept);
  }
  await page.evaluate(() => localStorage.clear());
  await page.close();
  assert.deepEqual(session.problems, []);
});

test('once opened, the page opens and renders offline', { skip }, async () => {
  const session = sessions.phone;
  const page = await freshPage(session);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
  assert.equal(manifest.display, 'standalone');
  assert.ok(manifest.icons.some((i) => i.sizes === '512x512'));
  await session.context.setOffline(true);
  try {
    await page.reload();
    await page.evaluate(() => window.vornelle.ready);
    await page.click('#demo');
    await page.waitForFunction(() => document.getElementById('song-status').textContent.startsWith('demo.mid:'));
    assert.ok(await page.locator('#song-message').isHidden());
  } finally {
    await session.context.setOffline(false);
    await page.evaluate(() => window.vornelle.panic?.());
    await page.close();
  }
  assert.deepEqual(session.problems, []);
});

test('screenshots of the page on a desktop and a phone', { skip }, async (t) => {
  mkdirSync(screenshots, { recursive: true });
  for (const screen of Object.keys(kScreens)) {
    await t.test(screen, async () => {
      const page = await freshPage(sessions[screen]);
      await page.selectOption('#preset', { label: 'Glass Bells' });
      await page.click('#start');
      await soundOn(page);
      await page.evaluate(() => [60, 64, 67].forEach((n) => window.vornelle.noteOn(n)));
      await page.evaluate(() => document.querySelectorAll('[data-note="60"], [data-note="64"], [data-note="67"]').forEach((k) => k.classList.add('down')));
      await page.waitForTimeout(300);
      const file = path.join(screenshots, `web-${screen}.png`);
      await page.screenshot({ path: file });
      await page.evaluate(() => window.vornelle.panic());
      assert.ok(readFileSync(file).length > 10000);
      await page.evaluate(() => localStorage.clear());
      await page.close();
    });
  }
});
