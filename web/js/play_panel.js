// Playing: the sound's start, the keyboard with its octave, Sustain, Stop all and Panic, the
// velocity and the volume, the level, and MIDI input with the learned controllers.
import { checkedMidiData } from './engine.js';
import { kKeyboardVelocity, setUpKeyboard } from './keyboard.js';
import { clearMessage, showMessage } from './messages.js';
import { kSustain, setUpMidiInput } from './midi_input.js';
import { kMaxVolumeDb, kMinVolumeDb } from './output_level.js';
import { OutputView } from './picture.js';
import { setUpRecorder } from './recorder.js';

const kPedalDown = 127;
const $ = (id) => document.getElementById(id);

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
}

const dbText = (db) => (db <= kMinVolumeDb ? 'off' : `${db < 0 ? '−' : ''}${Math.abs(db)} dB`);

// `page`: { audio, engine, params, sound, learn, settings, remember(), stopSong() }. Returns
// what window.vornelle offers of playing, and level() / levelBeforeLimiter().
export function setUpPlayPanel({ audio, engine, params, sound, learn, settings, remember, stopSong }) {
  let view = null;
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

  // The Start button keeps its place once the sound runs (it says so), so nothing under a
  // finger moves on the first tap.
  const startButton = $('start');
  if (audio.problem) {
    showMessage('play', audio.problem);
    startButton.disabled = true;
    startButton.textContent = 'No sound here';
  }
  // A learned controller moves what it learned; CC 70..75 move their control; every other
  // message goes to the live machine as it came.
  const midi = (status, data1, data2, device = '') => {
    const learned = learn.receive(device, status, data1);
    if (learned >= 0) {
      sound.set(learned, engine.controllerValue(learned, data2), `midi-${learned}`);
      return;
    }
    const index = engine.midiParam(status, data1);
    if (index < params.length) sound.set(index, engine.controllerValue(index, data2), `midi-${index}`);
    else audio.send({ type: 'midi', status, data1, data2 });
  };
  audio.onStarted = (live) => {
    startButton.textContent = 'Sound on';
    startButton.disabled = true;
    startButton.classList.add('on');
    clearMessage('play');
    const elements = {
      scope: $('scope'),
      meter: $('meter'),
      bar: $('meter-bar'),
      text: $('meter-text'),
      reduction: $('reduction-text'),
      clip: $('clip'),
    };
    view = new OutputView(live.analyser, live.beforeLimiter, live.live, elements);
    const picker = {
      box: $('midi-choice'),
      select: $('midi-device'),
      chosen: settings.midiDevice,
      onChoose: (id) => {
        settings.midiDevice = id;
        remember();
      },
    };
    setUpMidiInput($('midi-status'), { midi }, picker);
  };
  setUpRecorder($('recorder'), audio.live);
  // A change the sound refused (none the page's own controls make) is said, not lost.
  audio.live.on('refused', ({ message }) => showMessage('play', `The sound refused a change: ${message}`));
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

  const noteOn = (note, v = kKeyboardVelocity) =>
    audio.send({ type: 'noteOn', note: checkedMidiData('note', note), velocity: checkedMidiData('velocity', v) });
  const noteOff = (note) => audio.send({ type: 'noteOff', note: checkedMidiData('note', note) });
  setUpKeyboard(
    $('keyboard'),
    $('octave'),
    { down: $('octave-down'), up: $('octave-up') },
    {
      onStart: start,
      noteOn,
      noteOff,
      velocity: () => settings.velocity,
      toggleSustain: () => setSustain(!sustained),
      onOctave: (first) => {
        settings.firstNote = first;
        remember();
      },
    },
    settings.firstNote,
  );
  const stopAll = () => audio.send({ type: 'stopAll' });
  $('stop').addEventListener('click', stopAll);
  const panic = () => {
    stopSong();
    setSustain(false);
    audio.send({ type: 'panic' });
  };
  $('panic').addEventListener('click', panic);

  return {
    start,
    noteOn,
    noteOff,
    stopAll,
    panic,
    midi,
    level: () => (view ? view.level() : 0),
    levelBeforeLimiter: () => (view ? view.levelBeforeLimiter() : 0),
  };
}
