// The page's audio worklet under node: AudioWorkletProcessor, registerProcessor and sampleRate
// stood in for, the real module inside it, its port's messages caught. For the worklet's tests
// and the level table (web/bench/levels.mjs).
import { readFileSync } from 'node:fs';
import path from 'node:path';

import { need, site } from './paths.mjs';

let Processor = null;
globalThis.AudioWorkletProcessor = class {
  constructor() {
    // Copied as a browser's port copies it, the buffers named in `transfer` moved.
    this.port = { onmessage: null, postMessage: (message, transfer = []) => this.sent.push(structuredClone(message, { transfer })) };
    this.sent = [];
  }
};
globalThis.registerProcessor = (name, cls) => (Processor = cls);
await import('../js/worklet.js');

export const wasmModule = new WebAssembly.Module(
  readFileSync(need(path.join(site, 'vornelle.wasm'), 'build it with cmake --preset web && cmake --build --preset web')),
);
export const kDefaultParams = [0, 128, 129, 32, 32, 32];
const kQuantum = 128;

// One processor at `rate` with the page's processorOptions; `send` is the page's postMessage,
// `quanta(n, song)` runs n render quanta (with a song's samples on the input, or none) and
// returns what came out: output 0 (heard) and output 1 (ahead of the limiter).
export function openWorklet({ rate = 48000, params = kDefaultParams, volumeDb = -6 } = {}) {
  globalThis.sampleRate = rate;
  const node = new Processor({ processorOptions: { module: wasmModule, params, volumeDb } });
  const send = (data) => node.port.onmessage({ data });
  const taken = () => node.sent.splice(0);
  const quanta = (n, song = null) => {
    const heard = new Float32Array(n * kQuantum);
    const before = new Float32Array(n * kQuantum);
    for (let q = 0; q < n; ++q) {
      const at = q * kQuantum;
      const input = song ? [[song.subarray(at, at + kQuantum)]] : [[]];
      const ok = node.process(input, [[heard.subarray(at, at + kQuantum)], [before.subarray(at, at + kQuantum)]]);
      if (ok !== true) throw new Error('the processor asked to stop');
    }
    return { heard, before };
  };
  return { node, send, taken, quanta, rate };
}

// The RMS and the peak of `samples` in dBFS.
export function levelsDb(samples) {
  let sum = 0;
  let peak = 0;
  for (const s of samples) {
    sum += s * s;
    peak = Math.max(peak, Math.abs(s));
  }
  return { rmsDb: 10 * Math.log10(sum / samples.length), peakDb: 20 * Math.log10(peak) };
}

// `notes` notes from MIDI 48 up, three semitones apart, struck at once at `velocity`.
export function strikeChord(send, notes, velocity = 127) {
  for (let k = 0; k < notes; ++k) send({ type: 'noteOn', note: 48 + 3 * k, velocity });
}
