// The page's output level after the machine: a master volume and a peak limiter, so that no
// chord of sixteen voices passes the ceiling. The audio worklet runs it; renders and downloads do not.

// -0.5 dBFS: the loudest sample the page sends out, above the -1 dBFS peak of a song as its
// download holds it, so songs pass untouched.
export const kCeiling = 10 ** (-0.5 / 20);
export const kDefaultVolumeDb = -6; // one voice at velocity 100 then peaks near -16 dBFS
export const kMinVolumeDb = -40; // the volume control's range; its bottom is silence
export const kMaxVolumeDb = 0;
const kReleaseSeconds = 0.3; // how fast the limiter lets the level back up after a peak

// The volume control's dB as a gain: its lowest step mutes.
export function volumeGain(db) {
  return db <= kMinVolumeDb ? 0 : 10 ** (db / 20);
}

// `process()` scales one block and holds it under kCeiling: the gain falls at once to what the
// loudest sample needs and comes back up over kReleaseSeconds. It allocates nothing.
export class OutputLevel {
  constructor(rate, volumeDb = kDefaultVolumeDb) {
    this.release = Math.exp(-1 / (kReleaseSeconds * rate));
    this.envelope = 0;
    this.setVolume(volumeDb);
  }

  setVolume(db) {
    this.gain = volumeGain(db);
  }

  // `machine[0 .. count - 1]` in the machine's units over `fullScale`, plus `added` (a song at
  // full scale 1.0, or null), scaled by the volume; `output` receives the limited samples,
  // `before` (or null) the same ahead of the limiter, for the LIMIT light.
  process(machine, count, fullScale, added, output, before) {
    const gain = this.gain;
    let envelope = this.envelope;
    for (let i = 0; i < count; ++i) {
      const y = (machine[i] / fullScale + (added ? added[i] : 0)) * gain;
      envelope = Math.max(Math.abs(y), envelope * this.release);
      output[i] = envelope > kCeiling ? y * (kCeiling / envelope) : y;
      if (before) before[i] = y;
    }
    this.envelope = envelope;
  }
}
