// The page's output level after the machine: a compressor on what is played live, the master
// volume, then a look-ahead peak limiter that holds every sample under the ceiling. The audio
// worklet runs it; renders, downloads and the machine's own recording do not.

// -0.5 dBFS: the loudest sample the page sends out, above the -1 dBFS peak of a song as its
// download holds it, so songs pass the limiter untouched.
export const kCeiling = 10 ** (-0.5 / 20);
export const kDefaultVolumeDb = -6; // one voice at velocity 100 then peaks near -16 dBFS
export const kMinVolumeDb = -40; // the volume control's range; its bottom is silence
export const kMaxVolumeDb = 0;
// LIMIT lights while the limiter pulls a peak down by more than this: less is not heard as a
// squashed peak, and a light that flickers on every chord says nothing.
export const kLimitLightDb = 1;

// The dB-to-gain rule where the module gives none (a test's stand-in): 10^(dB / 20).
export const plainGainFromDb = (db) => 10 ** (db / 20);

// The volume control's dB as a gain by `gainFromDb` (the module's rule): its lowest step mutes.
export function volumeGain(db, gainFromDb = plainGainFromDb) {
  return db <= kMinVolumeDb ? 0 : gainFromDb(db);
}

// A volume the control can show, or a RangeError: a NaN or an infinity kept as the gain would
// silence the page, or turn the limiter off, for good.
export function checkedVolumeDb(db) {
  if (typeof db !== 'number' || !(db >= kMinVolumeDb && db <= kMaxVolumeDb)) {
    throw new RangeError(`volume ${db} dB is outside ${kMinVolumeDb}..${kMaxVolumeDb}`);
  }
  return db;
}

// The compressor's gain computer: the gain reduction in dB (0 or more) for a level of `levelDb`
// dBFS, with a soft knee of kKneeDb around the threshold (the quadratic knee of the usual
// feed-forward design, Giannoulis, Massberg and Reiss 2012).
const kThresholdDb = -6; // one voice at velocity 127 peaks near -5.5 dBFS: it is barely touched
const kRatio = 3; // 16 voices at velocity 127 (+10 dBFS) come out near -0.7 dBFS
const kKneeDb = 6;
export function compressionDb(levelDb) {
  const over = levelDb - kThresholdDb;
  if (2 * over <= -kKneeDb) return 0;
  if (2 * over < kKneeDb) {
    const into = over + kKneeDb / 2;
    return ((1 - 1 / kRatio) * into * into) / (2 * kKneeDb);
  }
  return over * (1 - 1 / kRatio);
}

// Feed-forward compressor for the live sound: a peak detector read once per kControlFrames,
// its gain ramping across them, so that the logarithms cost 8 per quantum, not 128. No delay:
// each control block's gain comes from its own samples.
const kControlFrames = 16;
const kAttackSeconds = 0.002;
const kReleaseSeconds = 0.15;
export class Compressor {
  constructor(rate) {
    // Per control block: how far the gain moves toward a lower target, and how fast the peak
    // detector falls.
    this.attack = 1 - Math.exp(-kControlFrames / (kAttackSeconds * rate));
    this.fall = Math.exp(-kControlFrames / (kReleaseSeconds * rate));
    this.envelope = 0;
    this.gain = 1;
    this.lowestGain = 1; // since the last report (takeReport)
  }

  // `samples[0 .. count - 1]` compressed in place.
  process(samples, count) {
    let envelope = this.envelope;
    let gain = this.gain;
    let lowest = this.lowestGain;
    for (let at = 0; at < count; at += kControlFrames) {
      const end = Math.min(count, at + kControlFrames);
      let peak = 0;
      for (let i = at; i < end; ++i) peak = Math.max(peak, Math.abs(samples[i]));
      envelope = Math.max(peak, envelope * this.fall);
      const target = envelope > 0 ? 10 ** (-compressionDb(20 * Math.log10(envelope)) / 20) : 1;
      const next = target < gain ? gain + (target - gain) * this.attack : target;
      const step = (next - gain) / (end - at);
      for (let i = at; i < end; ++i) {
        gain += step;
        samples[i] *= gain;
      }
      gain = next;
      lowest = Math.min(lowest, gain);
    }
    this.envelope = envelope;
    this.gain = gain;
    this.lowestGain = lowest;
  }
}

// Look-ahead peak limiter: the sound is delayed by `delayFrames` (at most 1 ms) so that the gain
// can ramp down to what a peak needs before the peak comes out, and it comes back up over
// kLimiterReleaseSeconds once no sample over the ceiling is left in the delay. A last clamp holds
// the ceiling exactly where the ramp's rounding leaves a sample a hair above it.
const kLookAheadSeconds = 0.001;
const kLimiterReleaseSeconds = 0.3;
export class Limiter {
  constructor(rate) {
    this.delayFrames = Math.max(1, Math.floor(rate * kLookAheadSeconds));
    this.line = new Float32Array(this.delayFrames);
    this.at = 0;
    this.release = Math.exp(-1 / (kLimiterReleaseSeconds * rate));
    this.gain = 1;
    this.target = 1; // the lowest gain a sample in the delay needs
    this.slope = 0; // per frame, 0 or negative: reaches `target` in time for its sample
    this.hold = 0; // frames until the last sample over the ceiling has come out
    this.lowestGain = 1; // since the last report (takeReport)
  }

  // `input[0 .. count - 1]` limited into `output` (they may be the same array).
  process(input, output, count) {
    const line = this.line;
    const delay = this.delayFrames;
    let { at, gain, target, slope, hold } = this;
    let lowest = this.lowestGain;
    for (let i = 0; i < count; ++i) {
      const x = input[i];
      const magnitude = Math.abs(x);
      if (magnitude > kCeiling) {
        const need = kCeiling / magnitude;
        if (need < target) {
          target = need;
          slope = Math.min(slope, (need - gain) / delay);
        }
        hold = delay;
      }
      const y = line[at];
      line[at] = x;
      at = at + 1 === delay ? 0 : at + 1;
      if (gain > target) {
        gain = Math.max(target, gain + slope);
      } else if (hold > 0) {
        slope = 0;
      } else {
        target = 1;
        gain = 1 - (1 - gain) * this.release;
      }
      if (hold > 0) --hold;
      lowest = Math.min(lowest, gain);
      const out = y * gain;
      output[i] = out > kCeiling ? kCeiling : out < -kCeiling ? -kCeiling : out;
    }
    Object.assign(this, { at, gain, target, slope, hold });
    this.lowestGain = lowest;
  }
}

// The chain the worklet runs on each quantum: the machine's samples compressed, a song added,
// the volume, the limiter. It allocates nothing after it is made.
export class OutputLevel {
  constructor(rate, volumeDb = kDefaultVolumeDb, gainFromDb = plainGainFromDb) {
    this.gainFromDb = gainFromDb;
    this.compressor = new Compressor(rate);
    this.limiter = new Limiter(rate);
    this.live = new Float32Array(4096); // the machine's samples, -1..1, compressed in place
    this.mix = new Float32Array(4096);
    this.peak = 0; // of the output since the last report
    this.setVolume(volumeDb);
  }

  // Throws a RangeError and keeps the volume it had where `db` is not one the control shows.
  setVolume(db) {
    this.gain = volumeGain(checkedVolumeDb(db), this.gainFromDb);
  }

  // `machine[0 .. count - 1]` in the machine's units over `fullScale`, compressed, plus `added`
  // (a song at full scale 1.0, or null), scaled by the volume; `output` receives the limited
  // samples, `before` (or null) the same sum with neither the compressor nor the limiter: above
  // 1.0 where the sound would clip without them.
  process(machine, count, fullScale, added, output, before) {
    const live = this.live;
    const mix = this.mix;
    const gain = this.gain;
    for (let i = 0; i < count; ++i) live[i] = machine[i] / fullScale;
    if (before) for (let i = 0; i < count; ++i) before[i] = (live[i] + (added ? added[i] : 0)) * gain;
    this.compressor.process(live, count);
    for (let i = 0; i < count; ++i) mix[i] = (live[i] + (added ? added[i] : 0)) * gain;
    this.limiter.process(mix, output, count);
    let peak = this.peak;
    for (let i = 0; i < count; ++i) peak = Math.max(peak, Math.abs(output[i]));
    this.peak = peak;
  }

  // What the level did since the previous call: the output's peak (full scale 1.0) and the
  // gain reductions of the compressor and the limiter in dB (0 or more); then starts afresh.
  takeReport(report) {
    report.peak = this.peak;
    report.compressionDb = Math.max(0, -20 * Math.log10(this.compressor.lowestGain));
    report.limitingDb = Math.max(0, -20 * Math.log10(this.limiter.lowestGain));
    this.peak = 0;
    this.compressor.lowestGain = this.compressor.gain;
    this.limiter.lowestGain = this.limiter.gain;
    return report;
  }
}
