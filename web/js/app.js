// The page: the machine's face and sound, playing by hand and by MIDI, its pictures, offline
// renders of songs, and window.vornelle for scripts and tests. Everything runs here; nothing is
// sent.
import { loadEngine } from './engine.js';
import { setUpFace } from './face.js';
import { kHighestNote, kKeyboardVelocity } from './keyboard.js';
import { LiveAudio } from './live_audio.js';
import { showMessage } from './messages.js';
import { MidiLearn } from './midi_learn.js';
import { paramOptionName } from './offline.js';
import { kDefaultVolumeDb } from './output_level.js';
import { drawPeriod, drawSpectrum } from './picture.js';
import { setUpPlayPanel } from './play_panel.js';
import { setUpPresetBar } from './preset_bar.js';
import { RenderWorker } from './render_client.js';
import { loadSettings, saveSettings } from './settings.js';
import { setUpSongPanel } from './song_panel.js';
import { Sound } from './sound_state.js';
import { watchForUpdates } from './updates.js';

const kWaveParams = 4; // Waveform, Strength, Lowpass and Shape make the picture
const $ = (id) => document.getElementById(id);

window.addEventListener('error', (event) => showMessage('page', `Something went wrong: ${event.message}`));
window.addEventListener('unhandledrejection', (event) =>
  showMessage('page', `Something went wrong: ${event.reason?.message ?? event.reason}`),
);

async function loadMachine() {
  if (typeof WebAssembly !== 'object') {
    throw new Error('This browser cannot run WebAssembly, which the machine is built as.');
  }
  const response = await fetch(new URL('../vornelle.wasm', import.meta.url));
  if (!response.ok) throw new Error(`the machine's module could not be loaded (${response.status})`);
  const wasmBytes = await response.arrayBuffer();
  const module = await WebAssembly.compile(wasmBytes);
  return { wasmBytes, module, engine: await loadEngine(module) };
}

// The period a voice plays at the sound's first four values, drawn and kept for the API.
function pictureOf(engine) {
  let period = null;
  let shown = null;
  new ResizeObserver(() => shown && picture.draw(shown)).observe($('period'));
  const picture = {
    draw(values) {
      shown = values;
      const [waveform, strength, lowpass, shape] = values;
      period = { waveform, strength, lowpass, shape, ...engine.playedPeriod(waveform, strength, lowpass, shape) };
      drawPeriod($('period'), period.played);
      drawSpectrum($('spectrum'), period.levelsDb);
    },
    copy: () => ({ ...period, played: period.played.slice(), levelsDb: period.levelsDb.slice() }),
  };
  return picture;
}

// The help panel: "?" opens it, its close button or Escape closes it.
function setUpHelp() {
  const dialog = $('help');
  $('help-open').addEventListener('click', () => dialog.showModal());
  $('help-close').addEventListener('click', () => dialog.close());
}

async function main() {
  setUpHelp();
  const { wasmBytes, module, engine } = await loadMachine();
  const params = engine.params();
  const presets = engine.presets();
  const settings = loadSettings(params, { volumeDb: kDefaultVolumeDb, velocity: kKeyboardVelocity });
  const remember = () => saveSettings(settings);
  const audio = new LiveAudio(wasmBytes, () => sound.values.slice(), () => settings.volumeDb);
  // The value texts in ms depend on the rate: they are for the rate the sound runs at.
  const textSynth = engine.createSynth(audio.rate());
  $('text-rate').textContent = audio.context
    ? `Times at ${audio.rate()} Hz, this device's rate.`
    : `Times at ${audio.rate()} Hz, the songs' rate.`;
  const worker = new RenderWorker(module);
  const picture = pictureOf(engine);

  let face = null;
  let bar = null;
  const sound = new Sound(params, settings.values, {
    onChange: (index, value) => {
      face.show(index);
      audio.send({ type: 'param', index, value });
      if (index < kWaveParams) picture.draw(sound.values);
    },
    onState: () => {
      settings.values = sound.values.slice();
      settings.preset = sound.preset;
      remember();
      bar?.update();
    },
  });
  sound.preset = settings.preset;
  const learn = new MidiLearn(settings.midiMap, () => {
    remember();
    face.marks();
  });
  face = setUpFace($('controls'), params, sound, (i, v) => textSynth.valueText(i, v), learn);
  bar = setUpPresetBar(sound, params, presets);
  picture.draw(sound.values);

  const songs = setUpSongPanel({ audio, worker, params, values: () => sound.values, settings, remember, start: () => play.start() });
  const play = setUpPlayPanel({ audio, engine, params, sound, learn, settings, remember, stopSong: songs.stopSong });
  $('forget-midi').addEventListener('click', () => learn.forgetAll());

  // A shared link opens with its sound; one pasted into this page's address bar does too.
  const openLink = () => {
    if (!location.hash) return;
    bar.openLink(location.hash);
    history.replaceState(null, '', location.pathname + location.search);
  };
  openLink();
  window.addEventListener('hashchange', openLink);

  watchForUpdates();

  const paramIndex = (name) => {
    const p = params.find((q) => paramOptionName(q) === String(name).toLowerCase());
    if (!p) throw new RangeError(`no parameter ${name}: ${params.map(paramOptionName).join(', ')}`);
    return p.index;
  };
  return {
    params: () => params.map((p) => ({ ...p, value: sound.values[p.index], text: face.dials[p.index].text.textContent })),
    presets: () => presets.map((p) => ({ ...p })),
    setParam: (name, value) => {
      if (!Number.isFinite(value)) throw new RangeError(`${name}: ${value} is not a number`);
      sound.set(paramIndex(name), value);
    },
    noteOn: (note, v = kKeyboardVelocity) => play.noteOn(note, v),
    noteOff: (note) => play.noteOff(note),
    stopAll: play.stopAll,
    panic: play.panic,
    start: play.start,
    rate: () => audio.rate(),
    highestNote: kHighestNote,
    level: play.level,
    levelBeforeLimiter: play.levelBeforeLimiter,
    playedPeriod: picture.copy,
    renderNotes: (events, options = {}) => worker.render({ kind: 'notes', events, options }).then((r) => r.samples),
    renderSong: (bytes, options = {}) => songs.renderSong(bytes, options).then((r) => r.samples),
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
