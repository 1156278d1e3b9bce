// The stored sound of tests/golden/: records of "run NAME FRAMES HASH FIRST... STRETCH..." (FNV-1a
// 64 over the samples' float bits, the first samples' bits in the clear, then a hash of each
// stretch of frames), read and held against a run.
import { readFileSync } from 'node:fs';

import { Fnv64 } from './fnv.mjs';

export const kFirstSamples = 32;
export const kStretchFrames = 4096;
export const kMaxStretches = 64;

export function readGolden(file) {
  const records = new Map();
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (!line.trim() || line.startsWith('#')) continue;
    const [word, name, frames, hash, ...rest] = line.trim().split(/\s+/);
    if (word !== 'run' || !/^[0-9a-f]{16}$/.test(hash)) throw new Error(`${file}: not a record: ${line}`);
    // The first samples' bits have 8 digits, the stretches' hashes 16.
    const first = rest.filter((w) => w.length === 8).map((w) => parseInt(w, 16));
    const stretches = rest.filter((w) => w.length === 16);
    records.set(name, { frames: Number(frames), hash, first, stretches });
  }
  return records;
}

// A run's hash and first samples, built as its frames come.
export class GoldenRun {
  constructor(name) {
    this.name = name;
    this.hash = new Fnv64();
    this.first = [];
    this.stretches = [];
  }

  add(samples) {
    this.hash.add(samples);
    for (let at = 0; at < samples.length;) {
      const frame = this.hash.frames - samples.length + at;
      const k = Math.floor(frame / kStretchFrames);
      if (k >= kMaxStretches) break;
      if (k === this.stretches.length) this.stretches.push(new Fnv64());
      const end = Math.min(samples.length, at + (k + 1) * kStretchFrames - frame);
      this.stretches[k].add(samples.subarray(at, end));
      at = end;
    }
    const bits = new Uint32Array(samples.buffer, samples.byteOffset, samples.length);
    for (let i = 0; i < bits.length && this.first.length < kFirstSamples; ++i) this.first.push(bits[i]);
  }

  // Null when the run matches `stored`; otherwise where the two part.
  difference(stored) {
    if (!stored) return `${this.name} is not stored`;
    const asFloat = (b) => new Float32Array(new Uint32Array([b]).buffer)[0];
    const k = this.first.findIndex((b, i) => b !== stored.first[i]);
    if (k >= 0) return `${this.name}: sample ${k} is ${asFloat(this.first[k])}, stored ${asFloat(stored.first[k])}`;
    if (this.hash.frames !== stored.frames) return `${this.name}: ${this.hash.frames} frames, stored ${stored.frames}`;
    const s = this.stretches.findIndex((h, i) => h.hex() !== stored.stretches[i]);
    if (s >= 0) {
      const to = Math.min((s + 1) * kStretchFrames, this.hash.frames) - 1;
      return `${this.name}: the first difference lies in samples ${s * kStretchFrames} to ${to}`;
    }
    if (this.hash.hex() !== stored.hash) return `${this.name}: a sample after the stretches differs`;
    return null;
  }
}

export const printAdvice = 'The sound differs from tests/golden/. If the change is deliberate, store ' +
  "the new sound with VORNELLE_GOLDEN_PRINT=1 ctest --preset release -R '[Gg]olden', then run " +
  'the same without the variable, and review the diff of tests/golden/*.txt before committing it.';
