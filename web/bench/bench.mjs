// Timing of the module's render (not a test): ns per voice sample with 16 sounding voices,
// under node and inside an AudioWorklet in headless Chromium, fastest of several runs.
//   node web/bench/bench.mjs        (after cmake --build --preset web)
// A voice sample is one sample of one voice at the doubled rate, as in bench/render_bench.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { loadEngineSync } from '../js/engine.js';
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

const engine = loadEngineSync(readFileSync(path.join(site, 'vornelle.wasm')));
for (const frames of [128, 256]) {
  const ns = timeRender(engine, frames, () => performance.now(), kRate, kVoices, kSeconds, kRuns);
  console.log(`node, ${frames}-frame calls: ${ns.toFixed(2)} ns per voice sample`);
}

const chromium = findChromium();
if (!chromium) {
  console.log('worklet: skipped, no chromium on PATH');
} else {
  const { page, close } = await openPage(chromium);
  // The worklet scope has no performance clock: Date.now() over seconds of work is enough.
  const ns = await page.evaluate(
    async ([source, rate, voices, seconds, runs]) => {
      const code = `
        import { loadEngineSync } from '${location.origin}/js/engine.js';
        const timeRender = ${source};
        registerProcessor('bench', class extends AudioWorkletProcessor {
          constructor(options) {
            super();
            const engine = loadEngineSync(options.processorOptions.module);
            this.port.postMessage(timeRender(engine, 128, () => Date.now(), ${rate}, ${voices}, ${seconds}, ${runs}));
          }
          process() { return false; }
        });`;
      const context = new AudioContext();
      await context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
      const module = await (await fetch('vornelle.wasm')).arrayBuffer();
      const node = new AudioWorkletNode(context, 'bench', { processorOptions: { module } });
      return new Promise((resolve) => (node.port.onmessage = (e) => resolve(e.data)));
    },
    [timeRender.toString(), kRate, kVoices, kSeconds, kRuns],
  );
  console.log(`Chromium AudioWorklet, 128-frame calls: ${ns.toFixed(2)} ns per voice sample`);
  await close();
}
