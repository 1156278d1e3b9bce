// The page's level after the machine: the compressor's gain computer and its settling, the
// limiter's delay, ramp, ceiling and release, and the chain (quiet sound only delayed and scaled
// by the volume, songs past the compressor, refused volumes keeping the gain).
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  Compressor,
  Limiter,
  OutputLevel,
  compressionDb,
  kCeiling,
  kMaxVolumeDb,
  kMinVolumeDb,
  volumeGain,
} from '../js/output_level.js';

const kRate = 48000;
const kFullScale = 32768;

// `seconds` of a sum of sines at `peak` each, one per voice.
function chord(voices, peak, seconds) {
  const out = new Float32Array(Math.round(seconds * kRate));
  for (let v = 0; v < voices; ++v) {
    const hz = 110 * 2 ** (v / 7);
    for (let i = 0; i < out.length; ++i) out[i] += peak * Math.sin((2 * Math.PI * hz * i) / kRate);
  }
  return out;
}

// Through `process(input, output, count)` in 128-frame blocks, as the worklet calls it.
function blocks(samples, process) {
  const out = new Float32Array(samples.length);
  for (let at = 0; at < samples.length; at += 128) {
    const n = Math.min(128, samples.length - at);
    process(samples.subarray(at, at + n), out.subarray(at, at + n), n);
  }
  return out;
}

// The chain on the machine's samples (host units), with a song's (or null).
function run(level, machine, added = null) {
  const before = new Float32Array(machine.length);
  let at = 0;
  const out = blocks(machine, (m, o, n) => {
    level.process(m, n, kFullScale, added?.subarray(at, at + n) ?? null, o, before.subarray(at, at + n));
    at += n;
  });
  return { out, before };
}

const peakOf = (samples) => samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);
const nextUp = (x) => {
  const f = new Float64Array([x]);
  const b = new BigInt64Array(f.buffer);
  b[0] += x >= 0 ? 1n : -1n;
  return x === 0 ? Number.MIN_VALUE : f[0];
};
const nextDown = (x) => -nextUp(-x);

test('the compressor\'s gain computer: nothing below the knee, the knee continuous, 3:1 above it', () => {
  const rows = [
    // [level dBFS, reduction dB, why] with threshold -6, knee 6 dB, ratio 3
    [-40, 0, 'far below'],
    [-9, 0, 'the knee\'s foot'],
    [-6, (2 / 3) * 9 / 12, 'at the threshold: a quarter of the knee\'s (2/3)(W/2)^2/(2W)'],
    [-3, (2 / 3) * 3, 'the knee\'s top meets the line'],
    [9, (2 / 3) * 15, 'above: two thirds of the excess'],
  ];
  for (const [level, reduction, why] of rows) assert.ok(Math.abs(compressionDb(level) - reduction) < 1e-12, `${why}: ${compressionDb(level)}`);
});

test('the compressor settles a steady tone to its gain computer, and leaves quiet sound as it is', () => {
  for (const amplitude of [0.1, 0.5, 1, 3]) {
    const tone = chord(1, amplitude, 1);
    const c = new Compressor(kRate);
    const out = blocks(tone, (x, o, n) => {
      o.set(x);
      c.process(o, n);
    });
    const expectedDb = 20 * Math.log10(amplitude) - compressionDb(20 * Math.log10(amplitude));
    const settledDb = 20 * Math.log10(peakOf(out.subarray(kRate / 2)));
    assert.ok(Math.abs(settledDb - expectedDb) < 0.2, `amplitude ${amplitude}: ${settledDb} dB, expected ${expectedDb}`);
  }
  const quiet = chord(1, 0.25, 0.1);
  const c = new Compressor(kRate);
  const copy = quiet.slice();
  c.process(copy, copy.length);
  assert.deepEqual(copy, quiet, 'below the knee every sample is untouched');
});

test('the limiter delays by at most 1 ms and passes sound below the ceiling untouched', () => {
  for (const [rate, frames] of [[8000, 8], [44100, 44], [48000, 48], [192000, 192]]) {
    assert.equal(new Limiter(rate).delayFrames, frames, `${rate} Hz`);
  }
  const limiter = new Limiter(kRate);
  const quiet = chord(3, 0.3, 0.1);
  const out = blocks(quiet, (x, o, n) => limiter.process(x, o, n));
  const d = limiter.delayFrames;
  assert.deepEqual(out.subarray(d), quiet.subarray(0, quiet.length - d));
  assert.ok(out.subarray(0, d).every((s) => s === 0));
});

test('the limiter holds every sample under the ceiling', () => {
  const square = Float32Array.from({ length: kRate / 4 }, (_, i) => (i % 100 < 50 ? 3 : -3));
  const spikes = new Float32Array(kRate / 4);
  for (let i = 7; i < spikes.length; i += 997) spikes[i] = i % 2 ? 50 : -0.95;
  const cases = [
    ['sixteen full voices', chord(16, 1, 0.5)],
    ['a square wave at three times full scale', square],
    ['lone spikes, some barely over', spikes],
    ['a single sample just over', Float32Array.of(0, nextUp(kCeiling), 0)],
  ];
  for (const [name, input] of cases) {
    const limiter = new Limiter(kRate);
    const out = blocks(Float32Array.from([...input, ...new Float32Array(64)]), (x, o, n) => limiter.process(x, o, n));
    assert.ok(peakOf(out) <= kCeiling, `${name}: peak ${peakOf(out)}`);
  }
});

test('the limiter ramps down before a peak comes out, then comes back within a second', () => {
  // A steady level of 0.5 with one sample of 2: the gain needed there is kCeiling / 2.
  const input = new Float32Array(2 * kRate).fill(0.5);
  const peakAt = 1000;
  input[peakAt] = 2;
  const limiter = new Limiter(kRate);
  const out = blocks(input, (x, o, n) => limiter.process(x, o, n));
  const d = limiter.delayFrames;
  const gains = Array.from(out, (y, i) => (i >= d ? y / input[i - d] : 1));
  const need = kCeiling / 2;
  assert.ok(Math.abs(out[peakAt + d] - kCeiling) < 1e-6, `the peak comes out at the ceiling: ${out[peakAt + d]}`);
  assert.ok(gains[peakAt - 1] === 1 && gains[peakAt] < 1, 'the ramp starts when the peak goes in, a delay ahead of it');
  const steepest = Math.max(...gains.slice(peakAt, peakAt + d + 1).map((g, i) => gains[peakAt + i - 1] - g));
  assert.ok(steepest <= (1 - need) / d + 1e-6, `no step down larger than the ramp's: ${steepest}`);
  // Held while the peak is in the delay, then back toward 1 with a time constant of 0.3 s.
  const second = gains[peakAt + 2 * d + kRate];
  assert.ok(Math.abs(second - (1 - (1 - need) * Math.exp(-1 / 0.3))) < 1e-3, `a second later: ${second}`);
});

test('quiet sound through the chain is only delayed and scaled by the volume', () => {
  const machine = chord(1, 8000, 0.1);
  for (const db of [kMaxVolumeDb, -6, -20]) {
    const level = new OutputLevel(kRate, db);
    const { out } = run(level, machine);
    const d = level.limiter.delayFrames;
    machine.subarray(0, machine.length - d).forEach((s, i) =>
      assert.equal(out[i + d], Math.fround(Math.fround(s / kFullScale) * volumeGain(db)), `${db} dB, frame ${i}`),
    );
  }
  assert.equal(peakOf(run(new OutputLevel(kRate, kMinVolumeDb), machine).out), 0, 'the lowest step mutes');
});

test('a song passes the compressor by: only the volume and the limiter reach it', () => {
  const silence = new Float32Array(4800);
  const song = Float32Array.from({ length: 4800 }, (_, i) => 0.89 * Math.sin(i / 10)); // -1 dBFS
  const level = new OutputLevel(kRate, 0);
  const { out } = run(level, silence, song);
  const d = level.limiter.delayFrames;
  song.subarray(0, song.length - d).forEach((s, i) => assert.equal(out[i + d], s, `frame ${i}`));
  const loud = run(new OutputLevel(kRate, 0), chord(4, 16384, 0.1), song);
  assert.ok(peakOf(loud.out) <= kCeiling, 'with a loud chord over it, still under the ceiling');
});

test('the volume takes both ends of its range and refuses one step past each, keeping its gain', () => {
  const level = new OutputLevel(kRate, -6);
  for (const db of [kMinVolumeDb, kMaxVolumeDb]) {
    level.setVolume(db);
    assert.equal(level.gain, volumeGain(db), `${db} dB taken`);
  }
  level.setVolume(-6);
  const refused = [nextDown(kMinVolumeDb), nextUp(kMaxVolumeDb), NaN, Infinity, -Infinity, '0', undefined];
  for (const db of refused) {
    assert.throws(() => level.setVolume(db), RangeError, `${db}`);
    assert.equal(level.gain, volumeGain(-6), `the gain kept after ${db}`);
  }
});

test('the report says how far each stage pulled the sound down, and starts afresh', () => {
  const level = new OutputLevel(kRate, 0);
  const machine = chord(16, 16384, 0.2);
  const { before } = run(level, machine);
  assert.equal(peakOf(before), Math.fround(peakOf(machine) / kFullScale), 'the second output: neither compressed nor limited');
  const loud = level.takeReport({});
  assert.ok(loud.compressionDb > 3 && loud.limitingDb > 1 && loud.peak <= kCeiling, JSON.stringify(loud));
  const quiet = new OutputLevel(kRate, -6);
  run(quiet, chord(1, 3000, 0.2));
  const idle = quiet.takeReport({});
  assert.deepEqual([idle.compressionDb, idle.limitingDb], [0, 0]);
  assert.ok(idle.peak > 0.04 && idle.peak < 0.05, `${idle.peak}`);
  assert.equal(quiet.takeReport({}).peak, 0, 'nothing played since');
});
