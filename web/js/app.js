// The page: the machine's controls, playing by hand and by MIDI, its pictures, offline renders
// of songs, and window.vornelle for scripts and tests. Everything runs here; nothing is sent.
import { loadEngine } from './engine.js';
import { kKeyboardVelocity, setUpKeyboard } from './keyboard.js';
import { setUpMidiInput } from './midi_input.js';
import { paramOptionName } from './offline.js';
import { OutputView, drawPeriod, drawSpectrum } from './picture.js';
import { normalisingGainDb, wav16 } from './wav.js';

const kTextRateBeforeStart = 48000; // value texts in ms need a rate; the usual one until audio runs
const kWaveParams = 4; // Waveform, Strength, Lowpass and Shape make the picture

const $ = (id) => document.getElementById(id);

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = false;
}

function clearMessage() {
  $('message').hidden = true;
}

window.addEventListener('error', (event) => showMessage(`Something went wrong: ${event.message}`));
window.addEventListener('unhandledrejection', (event) =>
  showMessage(`Something went wrong: ${event.reason?.message ?? event.reason}`),
);

// Offline renders on the worker, one reply per request.
class RenderWorker {
  constructor(module) {
    this.worker = new Worker(new URL('./render_worker.js', import.meta.url), { type: 'module' });
    this.next = 1;
    this.waiting = new Map();
    this.worker.onmessage = (event) => {
      const { id, error, progress } = event.data;
      const job = this.waiting.get(id);
      if (!job) return;
      if (progress !== undefined) {
        job.onProgress?.(progress);
        return;
      }
      this.waiting.delete(id);
      if (error !== undefined) job.reject(new Error(error));
      else job.resolve(event.data);
    };
    // A worker that cannot start fails every render it was asked for.
    this.worker.onerror = (event) => {
      for (const job of this.waiting.values()) job.reject(new Error(`the render worker failed: ${event.message}`));
      this.waiting.clear();
    };
    this.loaded = this.ask({ kind: 'module', module });
  }

  // Resolves to the floats of the render; a song's also to what it counted (`counts`).
  render(message, onProgress, transfer) {
    return this.loaded.then(() => this.ask(message, onProgress, transfer));
  }

  ask(message, onProgress, transfer = []) {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, onProgress });
      this.worker.postMessage({ ...message, id }, transfer);
    });
  }
}

// The live sound: an AudioContext with the machine's worklet, started by the first gesture.
class LiveAudio {
  constructor(wasmBytes, values) {
    this.wasmBytes = wasmBytes;
    this.values = values;
    this.pending = [];
    this.node = null;
    this.context = null;
    this.started = null;
    this.onStarted = () => {};
  }

  start() {
    this.started ??= this.open();
    return this.started;
  }

  async open() {
    this.context = new AudioContext();
    await this.context.audioWorklet.addModule(new URL('./worklet.js', import.meta.url));
    this.node = new AudioWorkletNode(this.context, 'vornelle', {
      numberOfInputs: 0,
      outputChannelCount: [1],
      processorOptions: { module: this.wasmBytes.slice(0), params: this.values() },
    });
    this.analyser = this.context.createAnalyser();
    this.analyser.fftSize = 2048;
    this.node.connect(this.analyser);
    this.analyser.connect(this.context.destination);
    for (const message of this.pending) this.node.port.postMessage(message);
    this.pending = [];
    await this.context.resume();
    this.onStarted(this);
  }

  send(message) {
    if (this.node) this.node.port.postMessage(message);
    else this.pending.push(message);
  }
}

async function main() {
  const response = await fetch(new URL('../vornelle.wasm', import.meta.url));
  if (!response.ok) throw new Error(`the machine's module could not be loaded (${response.status})`);
  const wasmBytes = await response.arrayBuffer();
  const module = await WebAssembly.compile(wasmBytes);
  const engine = await loadEngine(module);
  const params = engine.params();
  const presets = engine.presets();
  const values = params.map((p) => p.default);
  let textSynth = engine.createSynth(kTextRateBeforeStart);
  const worker = new RenderWorker(module);
  const audio = new LiveAudio(wasmBytes, () => values.slice());
  let view = null;

  // Controls: one slider per parameter with the machine's own text for its value.
  const sliders = [];
  const texts = [];
  for (const p of params) {
    const row = document.createElement('label');
    row.className = 'control';
    const name = document.createElement('span');
    name.textContent = p.name;
    const slider = document.createElement('input');
    Object.assign(slider, { type: 'range', min: p.min, max: p.max, step: 1, value: p.default });
    slider.id = `param-${paramOptionName(p)}`;
    const text = document.createElement('output');
    text.id = `text-${paramOptionName(p)}`;
    slider.addEventListener('input', () => setValue(p.index, Number(slider.value)));
    row.append(name, slider, text);
    $('controls').append(row);
    sliders.push(slider);
    texts.push(text);
  }

  function showText(index) {
    texts[index].textContent = textSynth.valueText(index, values[index]);
  }

  let period = null;
  function drawPicture() {
    const [waveform, strength, lowpass, shape] = values;
    period = { waveform, strength, lowpass, shape, ...engine.playedPeriod(waveform, strength, lowpass, shape) };
    drawPeriod($('period'), period.played);
    drawSpectrum($('spectrum'), period.levelsDb);
  }

  function setValue(index, value) {
    const p = params[index];
    const v = Math.min(p.max, Math.max(p.min, Math.round(value)));
    const changed = v !== values[index];
    values[index] = v;
    sliders[index].value = String(v);
    showText(index);
    if (!changed) return;
    audio.send({ type: 'param', index, value: v });
    if (index < kWaveParams) drawPicture();
  }

  for (const [i, preset] of presets.entries()) {
    const option = document.createElement('option');
    option.value = String(i);
    option.textContent = preset.name;
    $('preset').append(option);
  }
  $('preset').addEventListener('change', () => {
    const preset = presets[Number($('preset').value)];
    if (preset) preset.values.forEach((v, i) => setValue(i, v));
  });
  $('reset').addEventListener('click', () => {
    params.forEach((p) => setValue(p.index, p.default));
    $('preset').value = '';
  });
  params.forEach((p) => showText(p.index));
  drawPicture();

  // Playing.
  const startButton = $('start');
  startButton.hidden = false;
  audio.onStarted = (live) => {
    startButton.hidden = true;
    view = new OutputView(live.analyser, $('scope'), $('meter-bar'), $('meter-text'));
    textSynth.destroy();
    textSynth = engine.createSynth(live.context.sampleRate);
    params.forEach((p) => showText(p.index));
    // A sound controller moves its control (which the song renders start from), every other
    // message goes to the live machine as it came.
    setUpMidiInput($('midi-status'), {
      midi: (status, data1, data2) => {
        const index = engine.midiParam(status, data1);
        if (index < params.length) setValue(index, engine.controllerValue(index, data2));
        else audio.send({ type: 'midi', status, data1, data2 });
      },
    });
  };
  const start = () => audio.start().catch((error) => showMessage(`The sound could not start: ${error.message}`));
  startButton.addEventListener('click', start);
  window.addEventListener('pointerdown', start, { once: true });
  const play = {
    onStart: start,
    noteOn: (note, velocity = kKeyboardVelocity) => audio.send({ type: 'noteOn', note, velocity }),
    noteOff: (note) => audio.send({ type: 'noteOff', note }),
  };
  setUpKeyboard($('keyboard'), $('octave'), { down: $('octave-down'), up: $('octave-up') }, play);
  $('stop').addEventListener('click', () => audio.send({ type: 'stopAll' }));

  // Songs: rendered offline at the live rate (or 44100 before the sound starts) with the
  // current settings as their starting values.
  const songOptions = () => {
    const options = { rate: audio.context ? audio.context.sampleRate : 44100 };
    params.forEach((p) => (options[paramOptionName(p)] = values[p.index]));
    return options;
  };
  const renderSong = (bytes, options = {}, onProgress) => {
    const copy = new Uint8Array(bytes).slice();
    return worker.render({ kind: 'song', bytes: copy, options }, onProgress, [copy.buffer]);
  };
  const songText = (s) => {
    const seconds = `${(s.samples.length / s.rate).toFixed(1)} s`;
    const { played, skipped, stolen, tracks } = s.counts;
    const more = [skipped > 0 ? `${skipped} outside the machine's range` : '', stolen > 0 ? `${stolen} cut short` : '']
      .filter(Boolean)
      .join(', ');
    return `${s.name}: ${seconds}, ${played} notes on ${tracks} voice${tracks === 1 ? '' : 's'}${more ? ` (${more})` : ''}`;
  };
  let song = null;
  let playing = null;
  async function openSong(name, bytes) {
    clearMessage();
    const status = $('song-status');
    const progress = $('progress');
    progress.hidden = false;
    progress.value = 0;
    status.textContent = `Rendering ${name}…`;
    const options = songOptions();
    try {
      const { samples, counts } = await renderSong(bytes, options, (done) => (progress.value = done));
      stopSong();
      song = { name, samples, counts, rate: options.rate };
      status.textContent = songText(song);
      const link = $('download');
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(wav16(samples, options.rate, normalisingGainDb(samples)));
      link.download = `${name.replace(/\.(mid|midi)$/i, '')}.wav`;
      link.hidden = false;
      $('song-play').disabled = false;
    } catch (error) {
      // The song before it, if any, stays as it was.
      showMessage(`${name}: ${error.message}`);
      status.textContent = song ? songText(song) : '';
    } finally {
      progress.hidden = true;
    }
  }
  function stopSong() {
    playing?.stop();
    playing = null;
    $('song-play').textContent = 'Play';
  }
  async function playSong() {
    stopSong();
    if (!song) return;
    await start();
    const context = audio.context;
    if (!context) return;
    const buffer = context.createBuffer(1, song.samples.length, song.rate);
    buffer.copyToChannel(song.samples, 0);
    playing = context.createBufferSource();
    playing.buffer = buffer;
    playing.connect(audio.analyser);
    const source = playing;
    source.onended = () => {
      if (playing === source) stopSong();
    };
    source.start();
    $('song-play').textContent = 'Stop';
  }
  $('song-play').addEventListener('click', () => (playing ? stopSong() : playSong()));
  const openFile = async (file) => openSong(file.name, new Uint8Array(await file.arrayBuffer()));
  $('song-file').addEventListener('change', () => {
    const file = $('song-file').files[0];
    if (file) openFile(file);
    $('song-file').value = '';
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
  $('demo').addEventListener('click', async () => {
    const reply = await fetch(new URL('../demo.mid', import.meta.url));
    await openSong('demo.mid', new Uint8Array(await reply.arrayBuffer()));
    await playSong();
  });

  const paramIndex = (name) => {
    const p = params.find((q) => paramOptionName(q) === String(name).toLowerCase());
    if (!p) throw new RangeError(`no parameter ${name}: ${params.map(paramOptionName).join(', ')}`);
    return p.index;
  };
  return {
    params: () => params.map((p) => ({ ...p, value: values[p.index], text: texts[p.index].textContent })),
    presets: () => presets.map((p) => ({ ...p })),
    setParam: (name, value) => {
      if (!Number.isFinite(value)) throw new RangeError(`${name}: ${value} is not a number`);
      setValue(paramIndex(name), value);
    },
    noteOn: (note, velocity = kKeyboardVelocity) => play.noteOn(note, velocity),
    noteOff: (note) => play.noteOff(note),
    stopAll: () => audio.send({ type: 'stopAll' }),
    start,
    level: () => (view ? view.level() : 0),
    playedPeriod: () => ({ ...period, played: period.played.slice(), levelsDb: period.levelsDb.slice() }),
    renderNotes: (events, options = {}) => worker.render({ kind: 'notes', events, options }).then((r) => r.samples),
    renderSong: (bytes, options = {}) => renderSong(bytes, options).then((r) => r.samples),
  };
}

window.vornelle = {};
window.vornelle.ready = main().then(
  (api) => {
    Object.assign(window.vornelle, api);
  },
  (error) => {
    showMessage(error.message);
    throw error;
  },
);
