// The page's last settings kept in the browser (localStorage): the six values, the volume, the
// velocity, the octave, the drum channel and the MIDI device. Whatever is missing, out of range
// or unreadable falls back to its default; a browser that keeps nothing just forgets.
import { kMaxVolumeDb, kMinVolumeDb } from './output_level.js';

const kStorageKey = 'kx-vornelle.settings';
const kDefaultFirstNote = 48; // the keyboard's lower row from C3
const kHighestFirstNote = 108; // C8: the keyboard's highest octave still has keys
const kSemitones = 12;

const whole = (value, low, high, otherwise) =>
  Number.isInteger(value) && value >= low && value <= high ? value : otherwise;

// `params` as the engine lists them; `defaults`: { volumeDb, velocity }.
export function loadSettings(params, defaults) {
  let kept = {};
  try {
    kept = JSON.parse(localStorage.getItem(kStorageKey) ?? '{}') ?? {};
  } catch {
    kept = {};
  }
  const values = Array.isArray(kept.values) ? kept.values : [];
  const first = whole(kept.firstNote, 0, kHighestFirstNote, kDefaultFirstNote);
  return {
    values: params.map((p, i) => whole(values[i], p.min, p.max, p.default)),
    volumeDb: whole(kept.volumeDb, kMinVolumeDb, kMaxVolumeDb, defaults.volumeDb),
    velocity: whole(kept.velocity, 1, 127, defaults.velocity),
    firstNote: first - (first % kSemitones),
    drums: kept.drums === true,
    midiDevice: typeof kept.midiDevice === 'string' ? kept.midiDevice : '',
  };
}

export function saveSettings(settings) {
  try {
    localStorage.setItem(kStorageKey, JSON.stringify(settings));
  } catch {
    // storage refused or full: the page works on and forgets
  }
}
