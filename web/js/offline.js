// Offline renders for the page's worker and the tests: a list of timed notes played through a
// live machine exactly as the worklet plays it, and the options both kinds of render share.

export const kQuantumFrames = 128; // what an AudioWorklet renders per process() call
const kDefaultRate = 44100;
const kMinRate = 8000;
const kMaxRate = 192000;
const kDefaultTailSeconds = 10;

// Option names are the parameters' names in lower case: waveform, strength, lowpass, ...
export function paramOptionName(param) {
  return param.name.toLowerCase();
}

// The six starting values from `options`, each checked against the machine's range; a
// parameter not named keeps its default.
export function startingValues(params, options) {
  return params.map((param) => {
    const value = options[paramOptionName(param)];
    if (value === undefined) return param.default;
    if (!Number.isInteger(value) || value < param.min || value > param.max) {
      throw new RangeError(`${paramOptionName(param)} ${value} is outside ${param.min}..${param.max}`);
    }
    return value;
  });
}

export function sampleRate(options) {
  const rate = options.rate ?? kDefaultRate;
  if (!Number.isInteger(rate) || rate < kMinRate || rate > kMaxRate) {
    throw new RangeError(`rate ${rate} is outside ${kMinRate}..${kMaxRate}`);
  }
  return rate;
}

function checkedEvents(events) {
  if (!Array.isArray(events)) throw new TypeError('events must be a list of { frame, note, velocity }');
  const list = events.map((e, i) => {
    const ok =
      e !== null &&
      Number.isInteger(e.frame) &&
      e.frame >= 0 &&
      Number.isInteger(e.note) &&
      e.note >= 0 &&
      e.note <= 127 &&
      Number.isInteger(e.velocity) &&
      e.velocity >= 0 &&
      e.velocity <= 127;
    if (!ok) throw new RangeError(`event ${i}: frame >= 0, note and velocity 0..127 expected`);
    return e;
  });
  // Stable: events at one frame keep their order.
  return list.map((e, i) => [e, i]).sort((a, b) => a[0].frame - b[0].frame || a[1] - b[1]).map(([e]) => e);
}

// Timed notes ({ frame, note, velocity }, velocity 0 a note off) through a live machine, in
// the worklet's 128-frame quanta, each quantum split at the frames where events fall so every
// event takes effect at its own frame. `options`: rate, the six parameters, and either
// `frames` (the exact length) or `tail` (seconds to go on after the last event while the
// machine sounds; default 10). Returns floats at the machine's level / its full scale.
export function renderNotes(engine, events, options = {}) {
  const rate = sampleRate(options);
  const values = startingValues(engine.params(), options);
  const timed = checkedEvents(events);
  const lastFrame = timed.length > 0 ? timed[timed.length - 1].frame : 0;
  const fixed = options.frames !== undefined;
  if (fixed && (!Number.isInteger(options.frames) || options.frames < 0)) {
    throw new RangeError(`frames ${options.frames} must be a whole number >= 0`);
  }
  const tail = fixed ? 0 : inRange('tail', options.tail ?? kDefaultTailSeconds, 0, kMaxTailSeconds, false);
  const limit = fixed ? options.frames : lastFrame + Math.round(tail * rate);

  const synth = engine.createSynth(rate);
  try {
    values.forEach((value, index) => synth.setParam(index, value));
    const chunks = [];
    let position = 0;
    let next = 0;
    while (position < limit) {
      const quantumEnd = Math.min(position - (position % kQuantumFrames) + kQuantumFrames, limit);
      let sounding = false;
      while (position < quantumEnd) {
        for (; next < timed.length && timed[next].frame <= position; ++next) {
          const e = timed[next];
          if (e.velocity > 0) synth.noteOn(e.note, e.velocity);
          else synth.noteOff(e.note);
        }
        const end = next < timed.length ? Math.min(quantumEnd, timed[next].frame) : quantumEnd;
        sounding = synth.render(end - position) || sounding;
        chunks.push(synth.output.slice(0, end - position));
        position = end;
      }
      if (!fixed && next === timed.length && position > lastFrame && !sounding) break;
    }
    const out = new Float32Array(position);
    let at = 0;
    for (const c of chunks) {
      for (let i = 0; i < c.length; ++i) out[at + i] = c[i] / engine.fullScale;
      at += c.length;
    }
    return out;
  } finally {
    synth.destroy();
  }
}

const kDrumChannel = 10; // General MIDI percussion, left out unless named
const kDefaultBpm = 125;
const kDefaultTicksPerBeat = 4;
const kMaxTailSeconds = 600;

function inRange(name, value, low, high, integer) {
  if (typeof value !== 'number' || !(value >= low && value <= high) || (integer && !Number.isInteger(value))) {
    throw new RangeError(`${name} ${value} is outside ${low}..${high}`);
  }
  return value;
}

// MIDI channels 1..16 as the renderer's --channels takes them ("1-9,11-16") or as a list of
// numbers, into a mask with bit c - 1 for channel c. Default: every channel but the drums.
export function channelMask(channels) {
  if (channels === undefined) return 0xffff & ~(1 << (kDrumChannel - 1));
  const items = typeof channels === 'string' ? channels.split(',') : channels;
  if (!Array.isArray(items) || items.length === 0) throw new RangeError('channels: give channels 1 to 16, e.g. 1-9,11-16');
  let mask = 0;
  for (const item of items) {
    const match = typeof item === 'number' ? [null, String(item)] : /^(\d+)(?:-(\d+))?$/.exec(String(item).trim());
    const first = match ? Number(match[1]) : NaN;
    const last = match && match[2] !== undefined ? Number(match[2]) : first;
    if (!(first >= 1 && last <= 16 && first <= last) || !Number.isInteger(first)) {
      throw new RangeError(`channels "${channels}": give channels 1 to 16, e.g. 1-9,11-16`);
    }
    for (let c = first; c <= last; ++c) mask |= 1 << (c - 1);
  }
  return mask;
}

// A MIDI file's bytes rendered as vornelle-render renders it: the renderer's reader, note
// player and tick loop inside the module. `options`: rate, bpm, tpb, tail, channels and the
// six parameters, with the renderer's defaults. `onProgress(fraction)` follows the render.
// Returns floats at the machine's level / its full scale, and what the render counted.
export function renderSong(engine, bytes, options = {}, onProgress = () => {}) {
  const rate = sampleRate(options);
  const settings = {
    rate,
    bpm: inRange('bpm', options.bpm ?? kDefaultBpm, 16, 500, false),
    ticksPerBeat: inRange('tpb', options.tpb ?? kDefaultTicksPerBeat, 1, 32, true),
    tailSeconds: inRange('tail', options.tail ?? kDefaultTailSeconds, 0, kMaxTailSeconds, false),
    channels: channelMask(options.channels),
    values: startingValues(engine.params(), options),
  };
  let samples = new Float32Array(rate * 4);
  let length = 0;
  let reported = 0;
  const counts = engine.renderSong(bytes, settings, (block, seconds) => {
    if (length + block.length > samples.length) {
      const larger = new Float32Array(Math.max(samples.length * 2, length + block.length));
      larger.set(samples.subarray(0, length));
      samples = larger;
    }
    for (let i = 0; i < block.length; ++i) samples[length + i] = block[i] / engine.fullScale;
    length += block.length;
    // A tenth of a second of song between reports is plenty for a progress bar.
    if (length - reported >= rate / 10) {
      reported = length;
      onProgress(Math.min(1, length / Math.max(1, seconds * rate)));
    }
  });
  onProgress(1);
  return { samples: samples.slice(0, length), ...counts };
}
