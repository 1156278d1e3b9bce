// Offline renders for the page's worker and the tests: a list of timed events played through a
// live machine exactly as the worklet plays it, and the options both kinds of render share.
import { LivePlayer, kEventFields } from './engine.js';

export const kQuantumFrames = 128; // what an AudioWorklet renders per process() call
const kDefaultRate = 44100;
const kDefaultTailSeconds = 10;

// Option names are the parameters' symbols, as the module spells them: waveform, strength, ...
export function paramOptionName(param) {
  return param.symbol;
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

// The rate `options` name, in the module's range for songs (`engine`), or the renderer's default.
export function sampleRate(options, engine) {
  if (options.rate === undefined) return kDefaultRate;
  const { lowest, highest } = engine.songSettingRange('rate');
  return inRange('rate', options.rate, lowest, highest, true);
}

// One event checked before anything renders, as a LivePlayer event ({ frame, note, velocity }
// alone is a note on, or a note off at velocity 0); a RangeError names the first wrong one.
function checkedEvent(e, i, params) {
  const wrong = (what) => new RangeError(`event ${i}: ${what}`);
  if (e === null || typeof e !== 'object') throw wrong('not an event');
  if (!Number.isSafeInteger(e.frame) || e.frame < 0) throw wrong(`frame ${e.frame} must be a whole number >= 0`);
  const event = e.type === undefined ? { ...e, type: e.velocity === 0 ? 'noteOff' : 'noteOn' } : e;
  const fields = kEventFields[event.type];
  if (!fields) throw wrong(`no event of kind ${event.type}: ${Object.keys(kEventFields).join(', ')}`);
  for (const [field, range] of Object.entries(fields)) {
    let [low, high] = range ?? [0, params.length - 1];
    if (event.type === 'param' && field === 'value') {
      const p = params[event.index];
      [low, high] = [p.min, p.max];
    }
    const value = event[field] ?? (event.type === 'midi' && field !== 'status' ? 0 : undefined);
    if (!Number.isInteger(value) || value < low || value > high) throw wrong(`${field} ${value} is outside ${low}..${high}`);
  }
  return event;
}

function checkedEvents(events, params) {
  if (!Array.isArray(events)) throw new TypeError('events must be a list of { frame, note, velocity } or { frame, type, ... }');
  const list = events.map((e, i) => checkedEvent(e, i, params));
  // Stable: events at one frame keep their order.
  return list.map((e, i) => [e, i]).sort((a, b) => a[0].frame - b[0].frame || a[1] - b[1]).map(([e]) => e);
}

// A whole number of frames low..high, or a RangeError naming the option.
function frameCount(name, value, low, high) {
  if (!Number.isSafeInteger(value) || value < low || value > high) {
    throw new RangeError(`${name} ${value} must be a whole number of frames ${low}..${high}`);
  }
  return value;
}

// Timed events through a live machine (LivePlayer, the worklet's own player), in the worklet's
// 128-frame quanta, each quantum split at the frames where events fall so every event takes
// effect at its own frame. `events`: { frame, note, velocity } (velocity 0 a note off), or
// { frame, type, ... } of every kind the worklet plays (a recording's event list). `options`:
// rate, the six parameters, either `frames` (where the render ends) or `tail` (seconds to go on
// after the last event while the machine sounds; default 10), and `from` (frames rendered but
// left out at the start, default 0). What is returned lasts at most the page's longest render
// (600 s), plus the tail: a longer one is refused before anything renders. Returns floats at
// the machine's level / its full scale.
export function renderNotes(engine, events, options = {}) {
  const rate = sampleRate(options, engine);
  const params = engine.params();
  const values = startingValues(params, options);
  const timed = checkedEvents(events, params);
  const longest = Math.floor(engine.maxRenderSeconds() * rate);
  const fixed = options.frames !== undefined;
  const from = frameCount('from', options.from ?? 0, 0, Number.MAX_SAFE_INTEGER);
  const lastFrame = timed.length > 0 ? timed[timed.length - 1].frame : 0;
  if (lastFrame - from > longest) {
    throw new RangeError(`an event at frame ${lastFrame} lies past the longest render (${engine.maxRenderSeconds()} s at ${rate} Hz)`);
  }
  const tail = fixed ? 0 : songSetting(engine, 'tail', 'tailSeconds', options.tail ?? kDefaultTailSeconds, false);
  const limit = fixed
    ? frameCount('frames', options.frames, from, from + longest)
    : Math.max(from, lastFrame) + Math.round(tail * rate);

  const player = new LivePlayer(engine, rate, values);
  try {
    const chunks = [];
    let position = 0;
    let next = 0;
    while (position < limit) {
      const quantumEnd = Math.min(position - (position % kQuantumFrames) + kQuantumFrames, limit);
      let sounding = false;
      while (position < quantumEnd) {
        for (; next < timed.length && timed[next].frame <= position; ++next) player.play(timed[next]);
        const end = next < timed.length ? Math.min(quantumEnd, timed[next].frame) : quantumEnd;
        const synth = player.synth;
        sounding = synth.render(end - position) || sounding;
        if (end > from) chunks.push(synth.output.slice(Math.max(0, from - position), end - position));
        position = end;
      }
      if (!fixed && next === timed.length && position > Math.max(from, lastFrame) && !sounding) break;
    }
    const out = new Float32Array(Math.max(0, position - from));
    let at = 0;
    for (const c of chunks) {
      for (let i = 0; i < c.length; ++i) out[at + i] = c[i] / engine.fullScale;
      at += c.length;
    }
    return out;
  } finally {
    player.destroy();
  }
}

const kDefaultBpm = 125;
const kDefaultTicksPerBeat = 4;

function inRange(name, value, low, high, integer) {
  if (typeof value !== 'number' || !(value >= low && value <= high) || (integer && !Number.isInteger(value))) {
    throw new RangeError(`${name} ${value} is outside ${low}..${high}${integer ? ', a whole number' : ''}`);
  }
  return value;
}

// Option `name`, the module's song setting `what`, checked against the module's own range.
function songSetting(engine, name, what, value, integer) {
  const { lowest, highest } = engine.songSettingRange(what);
  return inRange(name, value, lowest, highest, integer);
}

// MIDI channels as the renderer's --channels takes them ("1-9,11-16") or as a list of numbers,
// into a mask with bit c - 1 for channel c, by the module's parser. Default: every channel but
// the drums.
export function channelMask(channels, engine) {
  if (channels === undefined) return engine.channelMask(null);
  return engine.channelMask(Array.isArray(channels) ? channels.join(',') : String(channels));
}

// A MIDI file's bytes rendered as vornelle-render renders it: the renderer's reader, note
// player and tick loop inside the module. `options`: rate, bpm, tpb, tail, channels and the
// six parameters, with the renderer's defaults. `onProgress(fraction)` follows the render.
// Returns floats at the machine's level / its full scale, and what the render counted.
export function renderSong(engine, bytes, options = {}, onProgress = () => {}) {
  const rate = sampleRate(options, engine);
  const settings = {
    rate,
    bpm: songSetting(engine, 'bpm', 'bpm', options.bpm ?? kDefaultBpm, false),
    ticksPerBeat: songSetting(engine, 'tpb', 'ticksPerBeat', options.tpb ?? kDefaultTicksPerBeat, true),
    tailSeconds: songSetting(engine, 'tail', 'tailSeconds', options.tail ?? kDefaultTailSeconds, false),
    channels: channelMask(options.channels, engine),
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
