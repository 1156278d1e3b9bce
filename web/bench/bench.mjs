// Timing of the module's render (not a test): ns per voice sample with 16 sounding voices,
// under node and inside an AudioWorklet in headless Chromium, fastest of several runs; and the
// worklet's whole quantum (the render, the compressor, the volume, the limiter, and a recording's
// copy), in microseconds per 128 frames.
//   node web/bench/bench.mjs        (after cmake --build --preset web)
// A voice sample is one sample of one voice at the doubled rate, as in bench/render_bench.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { LivePlayer, loadEngineSync } from '../js/engine.js';
import { OutputLevel } from '../js/output_level.js';
import { findChromium, openPage } from '../test/browser.mjs';
import { site } from '../test/paths.mjs';

const kRate = 44100;
const kVoices = 16;
const kRuns = 5;
const kSeconds = 20; // of audio per run

// Renders kSeconds of 16 held notes in calls of `frames`; `now()` in milliseconds.
// The source is also run inside the worklet, so it names nothing from outside itself.
function timeRender(engine, frames, now, rate, voices, seconds, runs) {
  let best = Infinity;
  for (let run = 0; run < runs; ++run) {
    const synth = engine.createSynth(rate);
    for (let v = 0; v < voices; ++v) synth.noteOn(36 + 3 * v, 64 + 4 * v);
    for (let i = 0; i < 8; ++i) synth.render(frames); // past every attack
    const calls = Math.round((seconds * rate) / frames);
    const began = now();
    for (let i = 0; i < calls; ++i) synth.render(frames);
    const ms = now() - began;
    synth.destroy();
    best = Math.min(best, (ms * 1e6) / (calls * frames * 2 * voices));
  }
  return best;
}

// The worklet's process() as it runs each quantum at 16 voices, with a recording's copy into its
// chunk: microseconds per 128-frame quantum. Also run inside the worklet, so it names nothing
// from outside itself but the classes it is given.
function timeQuantum(engine, Player, Level, now, rate, voices, seconds, runs) {
  const kFrames = 128;
  let best = Infinity;
  for (let run = 0; run < runs; ++run) {
    const player = new Player(engine, rate, [0, 128, 129, 32, 128, 32]);
    const level = new Level(rate, 0);
    const out = new Float32Array(kFrames);
    const before = new Float32Array(kFrames);
    const heard = new Float32Array(16384);
    const machine = new Float32Array(16384);
    for (let v = 0; v < voices; ++v) player.play({ type: 'noteOn', note: 36 + 3 * v, velocity: 127 });
    const calls = Math.round((seconds * rate) / kFrames);
    let at = 0;
    const began = now();
    for (let i = 0; i < calls; ++i) {
      const synth = player.synth;
      synth.render(kFrames);
      level.process(synth.output, kFrames, engine.fullScale, null, out, before);
      for (let k = 0; k < kFrames; ++k) {
        heard[at + k] = out[k];
        machine[at + k] = synth.output[k] / engine.fullScale;
      }
      at = (at + kFrames) % 16384;
    }
    const ms = now() - began;
    player.destroy();
    best = Math.min(best, (ms * 1000) / calls);
  }
  return best;
}

const engine = loadEngineSync(readFileSync(path.join(site, 'vornelle.wasm')));
for (const frames of [128, 256]) {
  const ns = timeRender(engine, frames, () => performance.now(), kRate, kVoices, kSeconds, kRuns);
  console.log(`node, ${frames}-frame calls: ${ns.toFixed(2)} ns per voice sample`);
}
const us = timeQuantum(engine, LivePlayer, OutputLevel, () => performance.now(), kRate, kVoices, kSeconds, kRuns);
console.log(`node, the worklet's quantum at ${kVoices} voices with the level and a recording: ${us.toFixed(2)} us per 128 frames`);

const chromium = findChromium();
if (!chromium) {
  console.log('worklet: skipped, no chromium on PATH');
} else {
  const { page, close } = await openPage(chromium);
  // The worklet scope has no performance clock: Date.now() over seconds of work is enough.
  const [ns, us] = await page.evaluate(
    async ([source, quantumSource, rate, voices, seconds, runs]) => {
      const code = `
        import { LivePlayer, loadEngineSync } from '${location.origin}/js/engine.js';
        import { OutputLevel } from '${location.origin}/js/output_level.js';
        const timeRender = ${source};
        const timeQuantum = ${quantumSource};
        registerProcessor('bench', class extends AudioWorkletProcessor {
          constructor(options) {
            super();
            const engine = loadEngineSync(options.processorOptions.module);
            this.port.postMessage([
              timeRender(engine, 128, () => Date.now(), ${rate}, ${voices}, ${seconds}, ${runs}),
              timeQuantum(engine, LivePlayer, OutputLevel, () => Date.now(), ${rate}, ${voices}, ${seconds}, ${runs}),
            ]);
          }
          process() { return false; }
        });`;
      const context = new AudioContext();
      await context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
      const module = await (await fetch('vornelle.wasm')).arrayBuffer();
      const node = new AudioWorkletNode(context, 'bench', { processorOptions: { module } });
      return new Promise((resolve) => (node.port.onmessage = (e) => resolve(e.data)));
    },
    [timeRender.toString(), timeQuantum.toString(), kRate, kVoices, kSeconds, kRuns],
  );
  console.log(`Chromium AudioWorklet, 128-frame calls: ${ns.toFixed(2)} ns per voice sample`);
  console.log(`Chromium AudioWorklet, the worklet's quantum at ${kVoices} voices with the level and a recording: ${us.toFixed(2)} us per 128 frames`);
  await close();
}
