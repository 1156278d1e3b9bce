// The audio worklet that plays the machine live: the module instantiated at once from the bytes
// the page passes in processorOptions, notes and settings through the port, one render per
// 128-frame quantum, then (with a song the page plays) the page's volume and limiter.
// process() allocates nothing.
import { loadEngineSync } from './engine.js';
import { OutputLevel } from './output_level.js';

class VornelleProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, params, volumeDb } = options.processorOptions;
    this.engine = loadEngineSync(module);
    this.values = Int32Array.from(params);
    this.synth = this.newSynth();
    this.level = new OutputLevel(sampleRate, volumeDb);
    // Messages arrive between quanta, so a note starts with the next render.
    this.port.onmessage = (event) => this.receive(event.data);
    this.port.postMessage({ type: 'ready' });
  }

  newSynth() {
    const synth = this.engine.createSynth(sampleRate);
    this.values.forEach((value, index) => synth.setParam(index, value));
    return synth;
  }

  receive(message) {
    switch (message.type) {
      case 'param':
        this.values[message.index] = message.value;
        this.synth.setParam(message.index, message.value);
        break;
      case 'noteOn':
        this.synth.noteOn(message.note, message.velocity);
        break;
      case 'noteOff':
        this.synth.noteOff(message.note);
        break;
      case 'controller':
        this.synth.controller(message.controller, message.value);
        break;
      case 'midi':
        this.synth.midi(message.status, message.data1, message.data2);
        break;
      case 'stopAll':
        this.synth.stopAll();
        break;
      case 'panic':
        // Every sound cut at once: a fresh machine with the same settings.
        this.synth.destroy();
        this.synth = this.newSynth();
        break;
      case 'volume':
        this.level.setVolume(message.db);
        break;
      default:
        break;
    }
  }

  // Input 0 is a song the page plays; output 0 the page's sound, output 1 the same ahead of the
  // limiter, for the LIMIT light.
  process(inputs, outputs) {
    const out = outputs[0][0];
    this.synth.render(out.length);
    const song = inputs[0]?.[0] ?? null;
    this.level.process(this.synth.output, out.length, this.engine.fullScale, song, out, outputs[1]?.[0] ?? null);
    return true;
  }
}

registerProcessor('vornelle', VornelleProcessor);
