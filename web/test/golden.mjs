// The stored sound of tests/golden/: records of "run NAME FRAMES HASH FIRST..." (FNV-1a 64 over
// the samples' float bits, the first samples' bits in the clear), read and held against a run.
import { readFileSync } from 'node:fs';

import { Fnv64 } from './fnv.mjs';

export const kFirstSamples = 32;

export function readGolden(file) {
  const records = new Map();
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (!line.trim() || line.startsWith('#')) continue;
    const [word, name, frames, hash, ...first] = line.trim().split(/\s+/);
    if (word !== 'run' || !/^[0-9a-f]{16}$/.test(hash)) throw new Error(`${file}: not a record: ${line}`);
    records.set(name, { frames: Number(frames), hash, first: first.map((h) => parseInt(h, 16)) });
  }
  return records;
}

// A run's hash and first samples, built as its frames come.
export class GoldenRun {
  constructor(name) {
    this.name = name;
    this.hash = new Fnv64();
    this.first = [];
  }

  add(samples) {
    this.hash.add(samples);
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
    if (this.hash.hex() !== stored.hash) {
      return `${this.name}: the first ${this.first.length} samples agree, a later one differs`;
    }
    return null;
  }
}

export const printAdvice = 'The sound differs from tests/golden/. If the change is deliberate, store ' +
  "the new sound with VORNELLE_GOLDEN_PRINT=1 ctest --preset release -R '[Gg]olden' -j1 " +
  'and review the diff of tests/golden/*.txt before committing it.';
