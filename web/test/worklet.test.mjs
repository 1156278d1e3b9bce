// The page's audio worklet under node with the real module: its level against the two rules
// (chords never clip and the volume is heard; LIMIT only while the limiter pulls a peak down by
// more than 1 dB), messages it refuses keeping nothing, and a recording whose machine samples
// an offline render of its event list gives again, float for float.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { Meter, kLevelReportFrames, loadEngineSync } from '../js/engine.js';
import { paramOptionName, renderNotes } from '../js/offline.js';
import { kCeiling, kLimitLightDb } from '../js/output_level.js';
import { Recording } from '../js/recorder.js';
import { site } from './paths.mjs';
import { levelsDb, openWorklet, strikeChord } from './worklet_host.mjs';

const engine = loadEngineSync(readFileSync(path.join(site, 'vornelle.wasm')));
const kQuantum = 128;
const kCeilingDb = 20 * Math.log10(kCeiling);

test('a 16-note chord at velocity 127 never clips, and the volume is heard', () => {
  const rmsAt = {};
  for (const volumeDb of [0, -6, -12]) {
    const w = openWorklet({ volumeDb });
    strikeChord(w.send, 16);
    const { heard, before } = w.quanta(750); // two seconds
    const { rmsDb, peakDb } = levelsDb(heard);
    assert.ok(peakDb <= kCeilingDb, `${volumeDb} dB: peak ${peakDb} dBFS`);
    if (volumeDb === 0) assert.ok(levelsDb(before).peakDb > 6, 'the fixture would clip without the page\'s level');
    rmsAt[volumeDb] = rmsDb;
  }
  assert.ok(rmsAt[0] - rmsAt[-6] >= 4, `0 dB is ${rmsAt[0] - rmsAt[-6]} dB louder than -6 dB`);
  assert.ok(rmsAt[-6] - rmsAt[-12] >= 4, `-6 dB is ${rmsAt[-6] - rmsAt[-12]} dB louder than -12 dB`);
});

// The limiter's gain at each output frame as its signals show it: what came out over what went
// in a delay earlier, both caught at the limiter itself.
function watchLimiter(w) {
  const limiter = w.node.level.limiter;
  const seen = { input: [], output: [] };
  const process = limiter.process.bind(limiter);
  limiter.process = (input, output, count) => {
    seen.input.push(...input.subarray(0, count));
    process(input, output, count);
    seen.output.push(...output.subarray(0, count));
  };
  const d = limiter.delayFrames;
  return () => seen.output.map((y, i) => (i >= d && Math.abs(seen.input[i - d]) > 1e-3 ? y / seen.input[i - d] : 1));
}

test('LIMIT lights only while a peak is pulled down by more than 1 dB', () => {
  const cases = [
    { name: 'one note at 0 dB', notes: 1, volumeDb: 0, lit: false },
    { name: 'sixteen notes at 0 dB', notes: 16, volumeDb: 0, lit: true },
    { name: 'sixteen notes at -12 dB', notes: 16, volumeDb: -12, lit: false },
  ];
  for (const c of cases) {
    const w = openWorklet({ volumeDb: c.volumeDb });
    const gainsOf = watchLimiter(w);
    strikeChord(w.send, c.notes);
    const { heard } = w.quanta(375);
    const reports = w.taken().filter((m) => m.type === 'level');
    const gains = gainsOf();
    assert.equal(reports.length, Math.floor(heard.length / kLevelReportFrames), `${c.name}: a report every ${kLevelReportFrames} frames`);
    let lit = false;
    reports.forEach((report, k) => {
      const lowest = Math.min(...gains.slice(k * kLevelReportFrames, (k + 1) * kLevelReportFrames));
      const pulledDb = -20 * Math.log10(lowest);
      if (Math.abs(pulledDb - kLimitLightDb) > 0.05) assert.equal(report.limit, pulledDb > kLimitLightDb, `${c.name}, report ${k}: pulled ${pulledDb} dB`);
      lit ||= report.limit;
    });
    assert.equal(lit, c.lit, `${c.name}: LIMIT ${lit ? 'lit' : 'dark'}`);
  }
});

test('the reported peak is the module\'s meter reading of what was heard', () => {
  const w = openWorklet({ volumeDb: 0 });
  const meter = new Meter(engine, w.rate, kLevelReportFrames);
  strikeChord(w.send, 4);
  const readings = [];
  for (let k = 0; k < 40; ++k) {
    if (k === 20) w.send({ type: 'panic' }); // silence: the reading holds, then falls
    const { heard } = w.quanta(kLevelReportFrames / kQuantum);
    meter.process(heard, heard.length);
    readings.push(meter.db());
  }
  const reported = w.taken().filter((m) => m.type === 'level').map((m) => m.peakDb);
  meter.destroy();
  assert.deepEqual(reported, readings);
  assert.ok(readings[19] > -6 && readings[39] < readings[19] - 6, `held, then falling: ${readings[19]}, ${readings[39]}`);
});

test('a message the worklet refuses changes nothing it plays, and says why', () => {
  const script = (w, hostile) => {
    strikeChord(w.send, 6, 100);
    w.quanta(20);
    if (hostile !== undefined) w.send(hostile);
    w.send({ type: 'panic' }); // made afresh from the kept settings
    strikeChord(w.send, 16);
    w.quanta(10);
    w.send({ type: 'volume', db: 0 });
    return w.quanta(200).heard;
  };
  const expected = script(openWorklet({ params: [0, 128, 129, 32, 128, 32] }));
  const rows = [
    [{ type: 'param', index: 2, value: 0 }, /Lowpass 0 is outside 2\.\.129/],
    [{ type: 'param', index: 6, value: 0 }, /index 6/],
    [{ type: 'param', index: 0, value: NaN }, /value NaN/],
    [{ type: 'volume', db: Infinity }, /volume Infinity dB is outside -40\.\.0/],
    [{ type: 'volume', db: NaN }, /volume NaN/],
    [{ type: 'volume', db: 0.5 }, /volume 0\.5/],
    [{ type: 'noteOn', note: 128, velocity: 1 }, /key 128/],
    [{ type: 'controller', controller: 64, value: 300 }, /value 300/],
    [{ type: 'record', maxFrames: 0 }, /a recording of 0 frames/],
    [{ type: 'chunk', heard: new Float32Array(3), machine: new Float32Array(3) }, /a chunk holds/],
    [{ type: 'louder' }, /no event of kind louder/],
    [null, /a message is an object/],
  ];
  for (const [hostile, words] of rows) {
    const w = openWorklet({ params: [0, 128, 129, 32, 128, 32] });
    const heard = script(w, hostile);
    const refused = w.taken().filter((m) => m.type === 'refused');
    assert.equal(refused.length, 1, `${JSON.stringify(hostile)}: one refusal`);
    assert.match(refused[0].message, words);
    const first = heard.findIndex((s, i) => !Object.is(s, expected[i]));
    assert.equal(first, -1, `${JSON.stringify(hostile)}: the sound parts at frame ${first}`);
  }
});

// The page's side of a recording: each chunk copied into `recording` and handed back.
function collect(w, recording) {
  for (const m of w.taken()) {
    if (m.type === 'recorded') {
      recording.add(m);
      w.send({ type: 'chunk', heard: m.heard, machine: m.machine });
    } else if (m.type === 'recordStopped') recording.finish(m);
  }
}

test('a recording\'s machine samples are what its event list renders offline, float for float', () => {
  const w = openWorklet({ rate: 44100, params: [7, 100, 60, 40, 20, 50] });
  const names = engine.params().map(paramOptionName);
  // Played before the recording starts: the notes still sound when it does.
  w.send({ type: 'param', index: 3, value: 90 });
  w.send({ type: 'controller', controller: 64, value: 127 });
  strikeChord(w.send, 3, 90);
  w.quanta(50);
  const recording = new Recording(44100, 10 ** 6);
  w.send({ type: 'record', maxFrames: recording.maxFrames });
  const steps = [
    [{ type: 'noteOff', note: 48 }, 30],
    [{ type: 'controller', controller: 64, value: 0 }, 40],
    [{ type: 'midi', status: 0x91, data1: 70, data2: 127 }, 60],
    [{ type: 'param', index: 0, value: 99 }, 25],
    [{ type: 'midi', status: 0xb0, data1: 73, data2: 5 }, 25],
    [{ type: 'stopAll' }, 80],
    [{ type: 'noteOn', note: 60, velocity: 127 }, 15],
    [{ type: 'panic' }, 5],
    [{ type: 'noteOn', note: 64, velocity: 127 }, 200],
  ];
  const heardAll = [];
  for (const [message, quanta] of steps) {
    w.send(message);
    heardAll.push(...w.quanta(quanta).heard);
    collect(w, recording);
  }
  w.send({ type: 'stopRecord' });
  collect(w, recording);
  assert.equal(recording.done.reason, 'stopped');
  assert.equal(recording.frames, 480 * kQuantum);
  const machine = recording.machineSamples();
  assert.ok(machine.some((s) => s !== 0), 'the recording sounds');
  const { events, options } = recording.renderArguments(names);
  assert.equal(options.from, 50 * kQuantum, 'the frames before the recording are left out');
  const offline = renderNotes(engine, events, options);
  assert.equal(offline.length, machine.length);
  const first = offline.findIndex((s, i) => !Object.is(s, machine[i]));
  assert.equal(first, -1, `the offline render parts from the recording at frame ${first}`);
  // What was heard, as the 16-bit file holds it.
  const heard = recording.heard.flatMap((c) => [...c]);
  const expected = heardAll.map((s) => Math.max(-32768, Math.min(32767, Math.round(s * 32768))));
  assert.equal(heard.filter((v, i) => Math.abs(v - expected[i]) > 1).length, 0, 'heard samples within half a step of the output');
});

test('a recording stops by itself at its length, or when the page falls behind', () => {
  const full = openWorklet();
  const r = new Recording(48000, 1000);
  strikeChord(full.send, 1);
  full.send({ type: 'record', maxFrames: 1000 });
  full.quanta(20);
  collect(full, r);
  assert.deepEqual([r.done.reason, r.frames, r.done.frames], ['full', 1000, 1000]);
  assert.match(r.stoppedText(), /stopped at 0:00: the page keeps at most 0:00 at 48000 Hz/);

  // Chunks never handed back: the pool runs dry after six chunks.
  const late = openWorklet();
  late.send({ type: 'record', maxFrames: 10 ** 7 });
  late.quanta(6 * 128 + 10);
  const sent = late.taken();
  const stopped = sent.find((m) => m.type === 'recordStopped');
  assert.equal(stopped.reason, 'lost');
  assert.equal(sent.filter((m) => m.type === 'recorded').length, 6);
  assert.equal(stopped.frames, 6 * 16384);
});

test('a panic while not recording starts the event list afresh', () => {
  const w = openWorklet();
  strikeChord(w.send, 2);
  w.quanta(10);
  w.send({ type: 'param', index: 4, value: 0 });
  w.send({ type: 'panic' });
  w.quanta(3);
  w.send({ type: 'record', maxFrames: 256 });
  w.quanta(2);
  const stopped = w.taken().find((m) => m.type === 'recordStopped');
  assert.deepEqual([stopped.start, stopped.log.count, stopped.values[4]], [3 * kQuantum, 0, 0]);
});
