// The page's last settings kept in the browser (localStorage): the six values, the preset they
// came from, the volume, the velocity, the octave, the drum channel, the MIDI device and the
// learned MIDI controllers; and, apart, the user's own presets. Whatever is missing, out of
// range or unreadable falls back to its default; a browser that keeps nothing just forgets.
import { kMidiDataMax } from './engine.js';
import { kDefaultFirstNote, kHighestNote, kLowestNote } from './keyboard.js';
import { kMaxMappings, validMapping } from './midi_learn.js';
import { kMaxVolumeDb, kMinVolumeDb } from './output_level.js';
import { cleanName } from './preset_files.js';

const kStorageKey = 'kx-vornelle.settings';
const kPresetsKey = 'kx-vornelle.presets';
export const kMaxUserPresets = 200;

const whole = (value, low, high, otherwise) =>
  Number.isInteger(value) && value >= low && value <= high ? value : otherwise;

function read(key) {
  try {
    return JSON.parse(localStorage.getItem(key) ?? 'null');
  } catch {
    return null;
  }
}

function write(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // storage refused or full: the page works on and forgets
  }
}

// Six values each whole and in its range, or null.
export function validValues(values, params) {
  if (!Array.isArray(values) || values.length !== params.length) return null;
  return params.every((p, i) => whole(values[i], p.min, p.max, null) !== null) ? values.slice() : null;
}

// `params` as the engine lists them; `defaults`: { volumeDb, velocity }.
export function loadSettings(params, defaults) {
  const kept = read(kStorageKey);
  const k = kept !== null && typeof kept === 'object' ? kept : {};
  const values = Array.isArray(k.values) ? k.values : [];
  const preset = k.preset ?? null;
  const presetValues = validValues(preset?.values, params);
  return {
    values: params.map((p, i) => whole(values[i], p.min, p.max, p.default)),
    preset:
      presetValues && ['factory', 'user'].includes(preset.kind) && cleanName(preset.name)
        ? { kind: preset.kind, name: cleanName(preset.name), values: presetValues }
        : null,
    volumeDb: whole(k.volumeDb, kMinVolumeDb, kMaxVolumeDb, defaults.volumeDb),
    velocity: whole(k.velocity, 1, kMidiDataMax, defaults.velocity),
    // the keyboard starts its octave at the C below
    firstNote: whole(k.firstNote, kLowestNote, kHighestNote, kDefaultFirstNote),
    drums: k.drums === true,
    midiDevice: typeof k.midiDevice === 'string' ? k.midiDevice : '',
    midiMap: Array.isArray(k.midiMap) ? k.midiMap.filter((m) => validMapping(m, params.length)).slice(0, kMaxMappings) : [],
  };
}

export function saveSettings(settings) {
  write(kStorageKey, settings);
}

// The user's presets, [{ name, values }] with names unique, in the order they were saved.
export function loadUserPresets(params) {
  const kept = read(kPresetsKey);
  const list = [];
  for (const p of Array.isArray(kept) ? kept.slice(0, kMaxUserPresets) : []) {
    const name = cleanName(p?.name);
    const values = validValues(p?.values, params);
    if (name && values && !list.some((q) => q.name === name)) list.push({ name, values });
  }
  return list;
}

export function saveUserPresets(list) {
  write(kPresetsKey, list);
}
