// The song's download: the page's 16-bit WAV against vornelle-render's at the same gain, and
// the rounding and limits of its conversion.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { loadEngineSync } from '../js/engine.js';
import { renderSong } from '../js/offline.js';
import { normalisingGainDb, wav16 } from '../js/wav.js';
import { need, renderer, repo, site } from './paths.mjs';

const bytesOf = async (blob) => Buffer.from(await blob.arrayBuffer());

test('the download of the demo is the file vornelle-render writes at the normalising gain', async (t) => {
  need(renderer, 'build it with cmake --build --preset release');
  const engine = loadEngineSync(readFileSync(need(path.join(site, 'vornelle.wasm'), 'build the web preset')));
  const demo = path.join(repo, 'examples/demo.mid');
  const { samples } = renderSong(engine, readFileSync(demo));
  const gainDb = normalisingGainDb(samples);
  const peak = samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);
  assert.ok(Math.abs(20 * Math.log10(peak) + gainDb + 1) < 1e-9, 'the peak lands on -1 dBFS');
  const dir = mkdtempSync(path.join(tmpdir(), 'vornelle-wav-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const out = path.join(dir, 'demo.wav');
  // The shortest text that reads back as the same double.
  execFileSync(renderer, [demo, '-o', out, '--gain', String(gainDb)], { stdio: 'pipe' });
  assert.ok((await bytesOf(wav16(samples, 44100, gainDb))).equals(readFileSync(out)));
});

test('16-bit conversion rounds halves to even and holds full scale', async () => {
  const lsb = 1 / 32768;
  const rows = [
    // [sample, expected, why]
    [0, 0, 'silence'],
    [0.5 * lsb, 0, 'a half rounds to the even 0'],
    [1.5 * lsb, 2, 'and 1.5 to the even 2'],
    [-2.5 * lsb, -2, 'negative halves too'],
    [0.75 * lsb, 1, 'above a half rounds up'],
    [1, 32767, 'full scale is held one step below'],
    [-1, -32768, 'the negative end is reachable'],
    [3, 32767, 'beyond full scale is held'],
    [-3, -32768, 'on both sides'],
  ];
  const wav = await bytesOf(wav16(Float32Array.from(rows.map((r) => r[0])), 48000, 0));
  assert.equal(wav.toString('latin1', 36, 40), 'data');
  assert.equal(wav.readUInt32LE(24), 48000);
  rows.forEach(([, expected, why], i) => assert.equal(wav.readInt16LE(44 + 2 * i), expected, why));
});

test('silence keeps a gain of 0 dB', () => {
  assert.equal(normalisingGainDb(new Float32Array(16)), 0);
});
