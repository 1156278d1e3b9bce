// The live sound: the machine's audio worklet in an AudioContext, started by the first
// gesture, and why a browser cannot sound where it cannot.
import { LiveSound } from './engine.js';
import { sampleRate } from './offline.js';

const kRateWithoutSound = sampleRate({}); // the renderer's default, where the page cannot sound

// Why this browser cannot sound, in plain words, or '' when it can. Songs render without it.
export function soundProblem() {
  const without = 'Songs still render and download.';
  if (!window.isSecureContext) {
    return `The sound needs a secure page: open it over https, or on this computer as http://localhost. ${without}`;
  }
  if (typeof AudioContext !== 'function') return `This browser has no Web Audio, so the page cannot sound. ${without}`;
  if (typeof AudioWorkletNode !== 'function') {
    return `This browser has no AudioWorklet, which the live sound runs in. ${without}`;
  }
  return '';
}

// The live sound: an AudioContext made at once (so the page knows its rate) with the machine's
// worklet, which the first gesture starts. Songs play into the worklet's input, so they pass
// the same volume and limiter.
export class LiveAudio {
  constructor(wasmBytes, values, volumeDb) {
    this.wasmBytes = wasmBytes;
    this.values = values;
    this.volumeDb = volumeDb;
    this.live = new LiveSound(); // the worklet's messages both ways, and its level reports
    this.node = null;
    this.problem = soundProblem();
    this.context = null;
    try {
      if (!this.problem) this.context = new AudioContext();
    } catch (error) {
      // No output device, or the browser's limit of them reached.
      this.problem = `The sound could not start: ${error.message}. Songs still render and download.`;
    }
    this.started = null;
    this.onStarted = () => {};
  }

  rate() {
    return this.context ? this.context.sampleRate : kRateWithoutSound;
  }

  start() {
    if (this.problem) return Promise.reject(new Error(this.problem));
    this.started ??= this.open();
    return this.started;
  }

  async open() {
    await this.context.audioWorklet.addModule(new URL('./worklet.js', import.meta.url));
    this.node = new AudioWorkletNode(this.context, 'vornelle', {
      numberOfInputs: 1,
      numberOfOutputs: 2,
      outputChannelCount: [1, 1],
      channelCount: 1,
      channelCountMode: 'explicit',
      processorOptions: { module: this.wasmBytes.slice(0), params: this.values(), volumeDb: this.volumeDb() },
    });
    const analyser = () => Object.assign(this.context.createAnalyser(), { fftSize: 2048 });
    this.analyser = analyser();
    this.beforeLimiter = analyser();
    this.node.connect(this.analyser, 0);
    this.node.connect(this.beforeLimiter, 1);
    this.analyser.connect(this.context.destination);
    this.live.attach(this.node);
    await this.context.resume();
    this.onStarted(this);
  }

  send(message) {
    this.live.send(message);
  }
}
