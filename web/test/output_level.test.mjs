// The page's volume and limiter: quiet sound passes scaled by the volume alone, no chord of
// sixteen loud voices passes the ceiling, and the gain comes back after a peak.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { OutputLevel, kCeiling, kMinVolumeDb, volumeGain } from '../js/output_level.js';

const kRate = 48000;
const kFullScale = 32768;

// `seconds` of a sum of sines at `peak` host units each, one per voice.
function chord(voices, peak, seconds) {
  const out = new Float32Array(Math.round(seconds * kRate));
  for (let v = 0; v < voices; ++v) {
    const hz = 110 * 2 ** (v / 7);
    for (let i = 0; i < out.length; ++i) out[i] += peak * Math.sin((2 * Math.PI * hz * i) / kRate);
  }
  return out;
}

// Through the level in 128-frame blocks, as the worklet calls it.
function run(level, machine, added = null) {
  const out = new Float32Array(machine.length);
  const before = new Float32Array(machine.length);
  for (let at = 0; at < machine.length; at += 128) {
    const n = Math.min(128, machine.length - at);
    level.process(machine.subarray(at, at + n), n, kFullScale, added?.subarray(at, at + n) ?? null,
      out.subarray(at, at + n), before.subarray(at, at + n));
  }
  return { out, before };
}

const peakOf = (samples) => samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);

test('below the ceiling the sound is only scaled by the volume', () => {
  const machine = chord(1, 10000, 0.1);
  for (const db of [0, -6, -20]) {
    const { out } = run(new OutputLevel(kRate, db), machine);
    machine.forEach((s, i) => assert.equal(out[i], Math.fround((s / kFullScale) * volumeGain(db)), `${db} dB, frame ${i}`));
  }
  assert.equal(peakOf(run(new OutputLevel(kRate, kMinVolumeDb), machine).out), 0, 'the lowest step mutes');
});

test('no chord passes the ceiling, whatever the volume', () => {
  const cases = [
    { name: 'sixteen voices at full level, 0 dB', voices: 16, peak: 16384, db: 0 },
    { name: 'twenty-note peaks of one voice, 0 dB', voices: 1, peak: 20 * 16384, db: 0 },
    { name: 'eight voices at the default volume', voices: 8, peak: 16384, db: -6 },
  ];
  for (const c of cases) {
    const { out, before } = run(new OutputLevel(kRate, c.db), chord(c.voices, c.peak, 0.5));
    assert.ok(peakOf(before) > 1, `${c.name}: the fixture would clip without the limiter`);
    assert.ok(peakOf(out) <= kCeiling, `${c.name}: peak ${peakOf(out)} above ${kCeiling}`);
  }
});

test('a song played into the level adds to the machine before the limiter', () => {
  const silence = new Float32Array(4800);
  const song = Float32Array.from({ length: 4800 }, (_, i) => 0.8 * Math.sin(i / 10));
  const { out } = run(new OutputLevel(kRate, 0), silence, song);
  song.forEach((s, i) => assert.equal(out[i], s, `frame ${i}`));
  const loud = run(new OutputLevel(kRate, 0), chord(4, 16384, 0.1), song.subarray(0, 4800));
  assert.ok(peakOf(loud.out) <= kCeiling);
});

test('after a peak the gain comes back within a second', () => {
  const machine = new Float32Array(kRate * 2);
  machine.fill(60000, 0, 256); // a burst far over full scale
  for (let i = kRate; i < machine.length; ++i) machine[i] = 10000 * Math.sin(i / 20);
  const { out, before } = run(new OutputLevel(kRate, 0), machine);
  assert.ok(peakOf(out.subarray(0, 256)) <= kCeiling);
  const late = kRate + kRate / 2;
  assert.ok(Math.abs(out[late] - before[late]) < 1e-3 * Math.abs(before[late]) + 1e-9, 'the gain is back near 1');
});
