// The page's last settings kept in the browser (localStorage): the six values, the volume, the
// velocity, the octave, the drum channel and the MIDI device. Whatever is missing, out of range
// or unreadable falls back to its default; a browser that keeps nothing just forgets.
import { kMidiDataMax } from './engine.js';
import { kDefaultFirstNote, kHighestNote, kLowestNote } from './keyboard.js';
import { kMaxVolumeDb, kMinVolumeDb } from './output_level.js';

const kStorageKey = 'kx-vornelle.settings';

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
  return {
    values: params.map((p, i) => whole(values[i], p.min, p.max, p.default)),
    volumeDb: whole(kept.volumeDb, kMinVolumeDb, kMaxVolumeDb, defaults.volumeDb),
    velocity: whole(kept.velocity, 1, kMidiDataMax, defaults.velocity),
    // the keyboard starts its octave at the C below
    firstNote: whole(kept.firstNote, kLowestNote, kHighestNote, kDefaultFirstNote),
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
