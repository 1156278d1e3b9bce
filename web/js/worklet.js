// The audio worklet that plays the machine live: the module instantiated at once from the bytes
// the page passes in processorOptions, notes and settings through the port, one render per
// 128-frame quantum. process() allocates nothing.
import { loadEngineSync } from './engine.js';

class VornelleProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, params } = options.processorOptions;
    const engine = loadEngineSync(module);
    this.fullScale = engine.fullScale;
    this.synth = engine.createSynth(sampleRate);
    params.forEach((value, index) => this.synth.setParam(index, value));
    // Messages arrive between quanta, so a note starts with the next render.
    this.port.onmessage = (event) => this.receive(event.data);
    this.port.postMessage({ type: 'ready' });
  }

  receive(message) {
    switch (message.type) {
      case 'param':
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
      default:
        break;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    this.synth.render(out.length);
    const rendered = this.synth.output;
    for (let i = 0; i < out.length; ++i) out[i] = rendered[i] / this.fullScale;
    return true;
  }
}

registerProcessor('vornelle', VornelleProcessor);
