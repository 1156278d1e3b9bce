// The live sound in headless Chromium, in a real AudioWorklet: a recording made with the
// recorder's own buttons gives two files, and its machine samples are what an offline render of
// its event list gives, float for float; the level report's LIMIT follows its rule; and
// window.vornelle keeps its state when a value is refused.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { loadEngineSync } from '../js/engine.js';
import { renderNotes } from '../js/offline.js';
import { findChromium, openPage } from './browser.mjs';
import { need, site } from './paths.mjs';

const executablePath = findChromium();
const skip = executablePath ? false : 'no chromium on PATH (Debian: apt-get install chromium)';
let session = null;

before(async () => {
  if (skip) return;
  need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
  session = await openPage(executablePath);
  // A worklet of its own beside the page's, with the recorder mounted in a box of its own.
  await session.page.evaluate(async () => {
    const { LiveSound } = await import('./js/engine.js');
    const { setUpRecorder } = await import('./js/recorder.js');
    const context = new AudioContext();
    await context.audioWorklet.addModule('./js/worklet.js');
    const module = await (await fetch('./vornelle.wasm')).arrayBuffer();
    const box = Object.assign(document.createElement('div'), { id: 'test-recorder' });
    document.body.append(box);
    const live = new LiveSound();
    const recorder = setUpRecorder(box, live);
    const node = new AudioWorkletNode(context, 'vornelle', {
      numberOfInputs: 1,
      numberOfOutputs: 2,
      outputChannelCount: [1, 1],
      processorOptions: { module, params: [3, 120, 90, 50, 30, 40], volumeDb: -6 },
    });
    node.connect(context.destination);
    window.testSound = { live, recorder, context, reports: [] };
    live.on('level', (report) => window.testSound.reports.push(report));
    live.attach(node);
    await context.resume();
  });
});

after(async () => {
  await session?.close();
});

test('Record, then Stop: two files, and the machine\'s samples are its event list rendered offline', { skip }, async () => {
  const { page, problems } = session;
  const button = page.locator('#test-recorder button');
  await page.waitForFunction(() => !document.querySelector('#test-recorder button').disabled);
  // Once the sound runs, the line that says a recording waits for it is gone.
  const waitingLine = await page.locator('#test-recorder [role=status]').textContent();
  assert.doesNotMatch(waitingLine, /starts once the sound runs/);
  const box = await button.boundingBox();
  assert.ok(box.width >= 44 && box.height >= 44, `the button is a 44 x 44 px target: ${box.width} x ${box.height}`);
  await page.evaluate(() => {
    const { live } = window.testSound;
    live.send({ type: 'controller', controller: 64, value: 127 });
    [48, 55, 62].forEach((note) => live.send({ type: 'noteOn', note, velocity: 110 }));
  });
  await page.waitForTimeout(150); // the notes sound when the recording starts
  assert.equal(await button.textContent(), 'Record');
  await button.click();
  assert.equal(await button.textContent(), 'Stop');
  const script = [
    { type: 'noteOff', note: 48 },
    { type: 'param', index: 3, value: 100 },
    { type: 'midi', status: 0x90, data1: 72, data2: 127 },
    { type: 'controller', controller: 64, value: 0 },
    { type: 'volume', db: 0 }, // after the machine: not in the event list
    { type: 'stopAll' },
    { type: 'panic' },
    { type: 'noteOn', note: 60, velocity: 127 },
  ];
  for (const message of script) {
    await page.evaluate((m) => window.testSound.live.send(m), message);
    await page.waitForTimeout(120);
  }
  await page.waitForTimeout(500); // past a chunk: the pool goes round
  await button.click();
  await page.waitForFunction(() => document.querySelector('#test-recorder button').textContent === 'Record');
  const result = await page.evaluate(async () => {
    const recording = window.testSound.recorder.last();
    const samples = recording.machineSamples();
    const bytes = new Uint8Array(samples.buffer);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    const links = [...document.querySelectorAll('#test-recorder a')];
    const files = await Promise.all(links.map(async (a) => ({ name: a.download, size: (await (await fetch(a.href)).arrayBuffer()).byteLength })));
    return {
      machine: btoa(binary),
      frames: recording.frames,
      rate: recording.rate,
      args: recording.renderArguments(['waveform', 'strength', 'lowpass', 'shape', 'decay', 'release']),
      status: document.querySelector('#test-recorder [role=status]').textContent,
      files,
    };
  });
  const buffer = Buffer.from(result.machine, 'base64');
  const machine = new Float32Array(buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + buffer.byteLength));
  assert.ok(result.frames > result.rate, `over a second recorded: ${result.frames} frames`);
  assert.match(result.status, new RegExp(`^Recorded 0:0\\d at ${result.rate} Hz\\.$`));
  assert.deepEqual(result.files.map((f) => f.size), [44 + 2 * result.frames, 58 + 4 * result.frames], 'the heard 16-bit file and the machine\'s float file');
  assert.match(result.files[1].name, /^vornelle-\d{4}-\d\d-\d\d-\d{4}-machine\.wav$/);
  assert.ok(result.args.options.from > 0, 'the recording began while the machine ran');
  assert.deepEqual(
    result.args.events.filter((e) => e.frame >= result.args.options.from).map((e) => e.type),
    script.filter((m) => m.type !== 'volume').map((m) => m.type),
    'every event played during the recording is in its list',
  );
  const engine = loadEngineSync(readFileSync(path.join(site, 'vornelle.wasm')));
  const offline = renderNotes(engine, result.args.events, result.args.options);
  assert.equal(offline.length, machine.length);
  const first = offline.findIndex((s, i) => !Object.is(s, machine[i]));
  assert.equal(first, -1, `the offline render parts from the recording at frame ${first}`);
  assert.ok(machine.some((s) => s !== 0));
  assert.deepEqual(problems, []);
});

test('the level report lights LIMIT only while the limiter pulls a peak down by more than 1 dB', { skip }, async () => {
  const { page } = session;
  const reports = await page.evaluate(async () => {
    const { live } = window.testSound;
    window.testSound.reports = [];
    live.send({ type: 'panic' });
    live.send({ type: 'volume', db: 0 });
    for (let k = 0; k < 16; ++k) live.send({ type: 'noteOn', note: 48 + 3 * k, velocity: 127 });
    await new Promise((resolve) => setTimeout(resolve, 600));
    live.send({ type: 'panic' });
    live.send({ type: 'noteOn', note: 60, velocity: 60 });
    await new Promise((resolve) => setTimeout(resolve, 1000)); // past the meter's hold and fall
    live.send({ type: 'panic' });
    return window.testSound.reports.map((r) => ({ ...r }));
  });
  assert.ok(reports.length > 20, `reports ${reports.length}`);
  for (const r of reports) {
    assert.equal(r.limit, r.limitingDb > 1, JSON.stringify(r));
    assert.ok(r.peak <= 10 ** (-0.5 / 20), `the peak ${r.peak} under the ceiling`);
  }
  assert.ok(reports.some((r) => r.limit), 'lit by sixteen notes at 0 dB');
  assert.ok(!reports[reports.length - 1].limit, 'dark for one quiet note');
  const live = await page.evaluate(() => {
    const { live } = window.testSound;
    return { peakDb: live.peakDb, reductionDb: live.reductionDb, limit: live.limit };
  });
  assert.ok(live.peakDb < -6 && live.reductionDb >= 0 && live.limit === false, JSON.stringify(live));
});

test('window.vornelle refuses a value that is not a number and keeps its state', { skip }, async () => {
  const { page } = session;
  const rows = [['shape', NaN], ['shape', Infinity], ['lowpass', -Infinity], ['decay', '12'], ['decay', undefined]];
  for (const [name, value] of rows) {
    const outcome = await page.evaluate(
      ([name, value]) => {
        const v = window.vornelle;
        const state = () => JSON.stringify([v.params(), [...document.querySelectorAll('#controls input')].map((i) => i.value)]);
        const before = state();
        let refused = '';
        try {
          v.setParam(name, value === 'NaN' ? NaN : value === 'Inf' ? Infinity : value === '-Inf' ? -Infinity : value);
        } catch (error) {
          refused = error.name;
        }
        return { refused, kept: state() === before };
      },
      [name, Number.isNaN(value) ? 'NaN' : value === Infinity ? 'Inf' : value === -Infinity ? '-Inf' : value],
    );
    assert.deepEqual(outcome, { refused: 'RangeError', kept: true }, `setParam(${name}, ${value})`);
  }
});
