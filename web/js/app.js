// The page: the machine's controls, playing by hand and by MIDI, its pictures, offline renders
// of songs, and window.vornelle for scripts and tests. Everything runs here; nothing is sent.
import { checkedMidiData, loadEngine } from './engine.js';
import { kHighestNote, kKeyboardVelocity, setUpKeyboard } from './keyboard.js';
import { kSustain, setUpMidiInput } from './midi_input.js';
import { paramOptionName, sampleRate } from './offline.js';
import { kDefaultVolumeDb, kMaxVolumeDb, kMinVolumeDb } from './output_level.js';
import { OutputView, drawPeriod, drawSpectrum } from './picture.js';
import { kInt16Scale, normalisingGainDb, pcm16, wavFile } from './wav.js';
import { loadSettings, saveSettings } from './settings.js';

const kRateWithoutSound = sampleRate({}); // the renderer's default, where the page cannot sound
const kWaveParams = 4; // Waveform, Strength, Lowpass and Shape make the picture
const kPedalDown = 127;
const kAllChannels = '1-16'; // the drum channel (10) as well

const $ = (id) => document.getElementById(id);

// A message where the user acted: 'play' (the sound), 'song' (a file) or 'page' (the top).
const kMessageBoxes = { page: 'message', play: 'play-message', song: 'song-message' };
function showMessage(where, text) {
  const box = $(kMessageBoxes[where]);
  box.textContent = text;
  box.hidden = false;
  box.scrollIntoView({ block: 'nearest' });
}

function clearMessage(where) {
  $(kMessageBoxes[where]).hidden = true;
}

window.addEventListener('error', (event) => showMessage('page', `Something went wrong: ${event.message}`));
window.addEventListener('unhandledrejection', (event) =>
  showMessage('page', `Something went wrong: ${event.reason?.message ?? event.reason}`),
);

// Why this browser cannot sound, in plain words, or '' when it can. Songs render without it.
function soundProblem() {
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

// Offline renders on the worker, one reply per request; its refusals keep their kind.
const kErrorKinds = { RangeError, TypeError };
class RenderWorker {
  constructor(module) {
    this.worker = new Worker(new URL('./render_worker.js', import.meta.url), { type: 'module' });
    this.next = 1;
    this.waiting = new Map();
    this.worker.onmessage = (event) => {
      const { id, error, name, progress } = event.data;
      const job = this.waiting.get(id);
      if (!job) return;
      if (progress !== undefined) {
        job.onProgress?.(progress);
        return;
      }
      this.waiting.delete(id);
      if (error !== undefined) job.reject(new (kErrorKinds[name] ?? Error)(error));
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

// The live sound: an AudioContext made at once (so the page knows its rate) with the machine's
// worklet, which the first gesture starts. Songs play into the worklet's input, so they pass
// the same volume and limiter.
class LiveAudio {
  constructor(wasmBytes, values, volumeDb) {
    this.wasmBytes = wasmBytes;
    this.values = values;
    this.volumeDb = volumeDb;
    this.pending = [];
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

// A range input with its text: `onInput(value)` as it moves; `text(value)` what it says.
function setUpSlider(slider, output, text, onInput) {
  const show = () => {
    output.textContent = text(Number(slider.value));
    slider.setAttribute('aria-valuetext', output.textContent);
  };
  slider.addEventListener('input', () => {
    show();
    onInput(Number(slider.value));
  });
  show();
  return show;
}

const dbText = (db) => (db <= kMinVolumeDb ? 'off' : `${db < 0 ? '−' : ''}${Math.abs(db)} dB`);

async function main() {
  if (typeof WebAssembly !== 'object') {
    throw new Error('This browser cannot run WebAssembly, which the machine is built as.');
  }
  const response = await fetch(new URL('../vornelle.wasm', import.meta.url));
  if (!response.ok) throw new Error(`the machine's module could not be loaded (${response.status})`);
  const wasmBytes = await response.arrayBuffer();
  const module = await WebAssembly.compile(wasmBytes);
  const engine = await loadEngine(module);
  const params = engine.params();
  const presets = engine.presets();
  const settings = loadSettings(params, { volumeDb: kDefaultVolumeDb, velocity: kKeyboardVelocity });
  const values = settings.values;
  const remember = () => saveSettings(settings);
  const audio = new LiveAudio(wasmBytes, () => values.slice(), () => settings.volumeDb);
  // The value texts in ms depend on the rate: they are for the rate the sound runs at.
  const textSynth = engine.createSynth(audio.rate());
  $('text-rate').textContent = audio.context
    ? `Times are for ${audio.rate()} Hz, the rate of this device's sound.`
    : `Times are for ${audio.rate()} Hz, the rate songs render at.`;
  const worker = new RenderWorker(module);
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
    Object.assign(slider, { type: 'range', min: p.min, max: p.max, step: 1, value: values[p.index] });
    slider.id = `param-${paramOptionName(p)}`;
    const text = document.createElement('output');
    text.id = `text-${paramOptionName(p)}`;
    text.htmlFor = slider.id;
    slider.addEventListener('input', () => setValue(p.index, Number(slider.value)));
    row.append(name, slider, text);
    $('controls').append(row);
    sliders.push(slider);
    texts.push(text);
  }

  function showText(index) {
    texts[index].textContent = textSynth.valueText(index, values[index]);
    sliders[index].setAttribute('aria-valuetext', texts[index].textContent);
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
    remember();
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

  // Volume and velocity.
  const volume = $('volume');
  Object.assign(volume, { min: kMinVolumeDb, max: kMaxVolumeDb, value: settings.volumeDb });
  setUpSlider(volume, $('volume-text'), dbText, (db) => {
    settings.volumeDb = db;
    remember();
    audio.send({ type: 'volume', db });
  });
  const velocity = $('velocity');
  velocity.value = String(settings.velocity);
  setUpSlider(velocity, $('velocity-text'), String, (v) => {
    settings.velocity = v;
    remember();
  });

  // Playing.
  const startButton = $('start');
  if (audio.problem) showMessage('play', audio.problem);
  else startButton.hidden = false;
  audio.onStarted = (live) => {
    startButton.hidden = true;
    clearMessage('play');
    const elements = { scope: $('scope'), meter: $('meter'), bar: $('meter-bar'), text: $('meter-text'), clip: $('clip') };
    view = new OutputView(live.analyser, live.beforeLimiter, elements);
    const picker = {
      box: $('midi-choice'),
      select: $('midi-device'),
      chosen: settings.midiDevice,
      onChoose: (id) => {
        settings.midiDevice = id;
        remember();
      },
    };
    setUpMidiInput(
      $('midi-status'),
      // A sound controller moves its control (which the song renders start from), every other
      // message goes to the live machine as it came.
      {
        midi: (status, data1, data2) => {
          const index = engine.midiParam(status, data1);
          if (index < params.length) setValue(index, engine.controllerValue(index, data2));
          else audio.send({ type: 'midi', status, data1, data2 });
        },
      },
      picker,
    );
  };
  const start = () => audio.start().catch((error) => showMessage('play', `The sound could not start: ${error.message}`));
  startButton.addEventListener('click', start);
  window.addEventListener('pointerdown', start, { once: true });

  let sustained = false;
  function setSustain(down) {
    sustained = down;
    $('sustain').setAttribute('aria-pressed', String(down));
    audio.send({ type: 'controller', controller: kSustain, value: down ? kPedalDown : 0 });
  }
  $('sustain').addEventListener('click', () => {
    start();
    setSustain(!sustained);
  });

  const play = {
    onStart: start,
    noteOn: (note, v = kKeyboardVelocity) =>
      audio.send({ type: 'noteOn', note: checkedMidiData('note', note), velocity: checkedMidiData('velocity', v) }),
    noteOff: (note) => audio.send({ type: 'noteOff', note: checkedMidiData('note', note) }),
    velocity: () => settings.velocity,
    toggleSustain: () => setSustain(!sustained),
    onOctave: (first) => {
      settings.firstNote = first;
      remember();
    },
  };
  setUpKeyboard($('keyboard'), $('octave'), { down: $('octave-down'), up: $('octave-up') }, play, settings.firstNote);
  const stopAll = () => audio.send({ type: 'stopAll' });
  $('stop').addEventListener('click', stopAll);
  const panic = () => {
    stopSong();
    setSustain(false);
    audio.send({ type: 'panic' });
  };
  $('panic').addEventListener('click', panic);

  // Songs: rendered offline at the rate the sound runs at with the current settings as their
  // starting values.
  const drums = $('drums');
  drums.checked = settings.drums;
  drums.addEventListener('change', () => {
    settings.drums = drums.checked;
    remember();
  });
  const songOptions = () => {
    const options = { rate: audio.rate() };
    if (drums.checked) options.channels = kAllChannels;
    params.forEach((p) => (options[paramOptionName(p)] = values[p.index]));
    return options;
  };
  const renderSong = (bytes, options = {}, onProgress) => {
    const copy = new Uint8Array(bytes).slice();
    return worker.render({ kind: 'song', bytes: copy, options }, onProgress, [copy.buffer]);
  };
  const songText = (s) => {
    const seconds = `${(s.pcm.length / s.rate).toFixed(1)} s`;
    const { played, skipped, stolen, tracks } = s.counts;
    const more = [skipped > 0 ? `${skipped} outside the machine's range` : '', stolen > 0 ? `${stolen} cut short` : '']
      .filter(Boolean)
      .join(', ');
    const voices = `${played} notes on ${tracks} voice${tracks === 1 ? '' : 's'}${more ? ` (${more})` : ''}`;
    const counted = (n, one, many) => (n > 0 ? `${n} ${n === 1 ? one : many}` : '');
    const { notes, pitchBends, programChanges, aftertouch } = s.counts.leftOut;
    const leftOut = [
      s.drums ? '' : counted(notes, 'drum note on channel 10', 'drum notes on channel 10'),
      counted(pitchBends, 'pitch bend', 'pitch bends'),
      counted(programChanges, 'program change', 'program changes'),
      counted(aftertouch, 'aftertouch message', 'aftertouch messages'),
    ].filter(Boolean);
    const channels = s.drums ? '; every channel played' : '';
    const left = leftOut.length > 0 ? `; left out: ${leftOut.join(', ')}` : '';
    return `${s.name}: ${seconds}, ${voices}${channels}${left}; rendered at ${s.rate} Hz, peak at −1 dB`;
  };
  let song = null;
  let playing = null;
  async function openSong(name, bytes) {
    clearMessage('song');
    const status = $('song-status');
    const progress = $('progress');
    progress.hidden = false;
    progress.value = 0;
    status.textContent = `Rendering ${name}…`;
    const options = songOptions();
    try {
      const { samples, counts } = await renderSong(bytes, options, (done) => (progress.value = done));
      stopSong();
      // What the download holds is what the page plays.
      const pcm = pcm16(samples, normalisingGainDb(samples));
      song = { name, pcm, counts, rate: options.rate, drums: options.channels === kAllChannels };
      status.textContent = songText(song);
      const link = $('download');
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(wavFile(pcm, options.rate));
      link.download = `${name.replace(/\.(mid|midi)$/i, '')}.wav`;
      link.hidden = false;
      $('song-play').disabled = false;
      return true;
    } catch (error) {
      // The song before it, if any, stays as it was.
      showMessage('song', `${name}: ${error.message}`);
      status.textContent = song ? songText(song) : '';
      return false;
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
    if (!audio.node) return;
    const context = audio.context;
    const buffer = context.createBuffer(1, song.pcm.length, song.rate);
    const floats = buffer.getChannelData(0);
    for (let i = 0; i < song.pcm.length; ++i) floats[i] = song.pcm[i] / kInt16Scale;
    playing = context.createBufferSource();
    playing.buffer = buffer;
    playing.connect(audio.node);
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
  // A file dropped anywhere on the page opens; the dashed zone shows where it goes.
  const drop = $('drop');
  const dragging = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');
  document.addEventListener('dragover', (event) => {
    if (!dragging(event)) return;
    event.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) drop.classList.remove('over');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer?.files[0];
    if (file) openFile(file);
  });
  $('demo').addEventListener('click', async () => {
    start();
    try {
      const reply = await fetch(new URL('../demo.mid', import.meta.url));
      if (!reply.ok) throw new Error(`it could not be loaded (${reply.status})`);
      if (await openSong('demo.mid', new Uint8Array(await reply.arrayBuffer()))) await playSong();
    } catch (error) {
      showMessage('song', `demo.mid: ${error.message}`);
    }
  });

  // Works offline once opened: the service worker keeps the page's own files.
  if (window.isSecureContext && 'serviceWorker' in navigator) {
    navigator.serviceWorker.register(new URL('../sw.js', import.meta.url)).catch(() => {});
  }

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
    noteOn: (note, v = kKeyboardVelocity) => play.noteOn(note, v),
    noteOff: (note) => play.noteOff(note),
    stopAll,
    panic,
    start,
    rate: () => audio.rate(),
    highestNote: kHighestNote,
    level: () => (view ? view.level() : 0),
    levelBeforeLimiter: () => (view ? view.levelBeforeLimiter() : 0),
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
    showMessage('page', error.message);
    throw error;
  },
);
