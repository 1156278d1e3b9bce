// The machine's WebAssembly module, loaded and wrapped for the page, its audio worklet, its
// render worker and the node tests. Runs in every one of those scopes: no DOM, no TextDecoder.

const kWasiBadFile = 8; // WASI's EBADF: the module has no files to seek in
export const kMidiDataMax = 127; // the largest MIDI note number or velocity

// A note number or velocity as MIDI has them (whole, 0..127), or a RangeError naming it: for
// the page's own calls, which reach the module later, in the audio worklet.
export function checkedMidiData(what, value) {
  if (!Number.isInteger(value) || value < 0 || value > kMidiDataMax) {
    throw new RangeError(`${what} ${value} is outside 0..${kMidiDataMax}`);
  }
  return value;
}

// A value the module takes as a 32-bit integer, or a RangeError. The module checks ranges
// itself, in its own words, but a NaN, a fraction or a number past 32 bits would reach it as some
// other integer (NaN as 0).
function whole(what, value) {
  if (!Number.isInteger(value) || value < -0x80000000 || value > 0x7fffffff) {
    throw new RangeError(`${what} ${value} is not a whole number`);
  }
  return value;
}

// The song settings vornelle_song_setting_range knows, numbered as the header numbers them.
const kSongSettings = { rate: 0, bpm: 1, ticksPerBeat: 2, tailSeconds: 3 };

// What vornelle_song_left_out counts, numbered as the C interface's header numbers them.
const kLeftOut = { notes: 0, pitchBends: 1, programChanges: 2, aftertouch: 3 };

// The kinds of event the live machine plays (LivePlayer.play), as the page's messages to the
// audio worklet name them and as a recording's event list holds them: each kind's fields and
// their ranges (null: a parameter's index, or its value in that parameter's own range).
const kMidiData = [0, kMidiDataMax];
export const kEventFields = {
  noteOn: { note: kMidiData, velocity: kMidiData },
  noteOff: { note: kMidiData },
  controller: { controller: kMidiData, value: kMidiData },
  midi: { status: [0x80, 0xff], data1: kMidiData, data2: kMidiData },
  param: { index: null, value: null },
  stopAll: {},
  panic: {},
};
export const kEventTypes = Object.keys(kEventFields);

// A C string in the module's memory; the machine's texts are plain ASCII.
function readText(memory, pointer) {
  if (pointer === 0) return null;
  const bytes = new Uint8Array(memory.buffer);
  let text = '';
  for (let i = pointer >>> 0; i < bytes.length && bytes[i] !== 0; ++i) text += String.fromCharCode(bytes[i]);
  return text;
}

// The few WASI calls a standalone module imports (from fprintf and abort), answered here: text
// the machine prints goes to `log`, and an exit becomes an exception. `env` adds the module's
// own imports.
function imports(state, env) {
  return {
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, count, written) {
        const view = new DataView(state.memory.buffer);
        let total = 0;
        let text = '';
        for (let i = 0; i < count; ++i) {
          const base = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          const bytes = new Uint8Array(state.memory.buffer, base, length);
          for (const b of bytes) text += String.fromCharCode(b);
          total += length;
        }
        if (state.log) state.log(fd, text);
        view.setUint32(written, total, true);
        return 0;
      },
      fd_close() {
        return 0;
      },
      fd_seek() {
        return kWasiBadFile;
      },
      proc_exit(code) {
        throw new Error(`the machine's module stopped (exit ${code})`);
      },
    },
    env: {
      emscripten_notify_memory_growth() {},
      // A song's block of host-unit samples, during Engine.renderSong (vornelle_web_song_render).
      vornelle_song_frames(samples, count) {
        state.songFrames?.(samples >>> 0, count);
      },
      ...env,
    },
  };
}

// A live machine inside the module: the same note player, tracks and render calls as the
// native build. `output` holds the latest render in host units; it is created once (and again
// only if the module's memory grows), so rendering allocates nothing.
export class Synth {
  constructor(engine, rate) {
    this.engine = engine;
    this.exports = engine.exports;
    this.rate = rate;
    this.handle = this.exports.vornelle_create(rate);
    if (this.handle === 0) throw new Error(engine.problem());
    this.maxFrames = this.exports.vornelle_max_frames();
    this.outputAt = this.exports.vornelle_output(this.handle) >>> 0;
    this.output = this.view();
  }

  view() {
    return new Float32Array(this.engine.memory.buffer, this.outputAt, this.maxFrames);
  }

  // Each call throws the module's words where it refuses a value outside its range.
  setParam(index, value) {
    this.engine.checked(this.exports.vornelle_set_param(this.handle, whole('index', index), whole('value', value)));
  }

  noteOn(key, velocity) {
    this.engine.checked(this.exports.vornelle_note_on(this.handle, whole('key', key), whole('velocity', velocity)));
  }

  noteOff(key) {
    this.engine.checked(this.exports.vornelle_note_off(this.handle, whole('key', key)));
  }

  // A MIDI controller as the note player takes it: 64 the sustain pedal, 120 and 123 end the
  // notes, 70..75 the six parameters.
  controller(controller, value) {
    this.engine.checked(this.exports.vornelle_controller(this.handle, whole('controller', controller), whole('value', value)));
  }

  // A raw MIDI message as a device sends it (status, then its data bytes, 0 where it has fewer),
  // decoded by the module: notes, the pedal, the stops and the sound controllers on their own
  // channel; other messages are taken and ignored. `offset`: frames into the next render.
  midi(status, data1 = 0, data2 = 0, offset = 0) {
    this.engine.checked(this.exports.vornelle_midi(
        this.handle,
        whole('status', status),
        whole('data1', data1),
        whole('data2', data2),
        whole('offset', offset),
      ));
  }

  stopAll() {
    this.engine.checked(this.exports.vornelle_stop_all(this.handle));
  }

  // Renders `frames` (1..maxFrames) into `output`; true when any voice sounded.
  render(frames) {
    const sounding = this.engine.checked(this.exports.vornelle_render(this.handle, frames)) !== 0;
    if (this.output.buffer !== this.engine.memory.buffer) this.output = this.view();
    return sounding;
  }

  // The machine's own text for a parameter's value ("40 bins", "1.25", "123.45 ms"), or the
  // plain number where the machine has none.
  valueText(index, value) {
    const text = readText(this.engine.memory, this.exports.vornelle_value_text(this.handle, whole('index', index), whole('value', value)));
    if (text === null) throw new RangeError(this.engine.problem());
    return text;
  }

  destroy() {
    this.exports.vornelle_destroy(this.handle);
    this.handle = 0;
  }
}

export class Engine {
  constructor(instance, state) {
    this.exports = instance.exports;
    this.memory = instance.exports.memory;
    this.state = state;
    state.memory = this.memory;
    this.exports._initialize();
    // The machine's host units at full scale: divide a sample by it for -1..1.
    this.fullScale = this.exports.vornelle_full_scale();
    this.version = readText(this.memory, this.exports.vornelle_version());
    this.period = 0; // the played period's holder, made on first use
  }

  // Why the module's latest refused call refused.
  problem() {
    return readText(this.memory, this.exports.vornelle_problem());
  }

  // `result` of a call that returns a negative code where it refuses: thrown as the module's words.
  checked(result) {
    if (result < 0) throw new RangeError(this.problem());
    return result;
  }

  // The six global parameters in the machine's table order.
  params() {
    const e = this.exports;
    const list = [];
    for (let i = 0; i < e.vornelle_param_count(); ++i) {
      list.push({
        index: i,
        name: readText(this.memory, e.vornelle_param_name(i)),
        symbol: readText(this.memory, e.vornelle_param_symbol(i)),
        description: readText(this.memory, e.vornelle_param_description(i)),
        min: e.vornelle_param_min(i),
        max: e.vornelle_param_max(i),
        default: e.vornelle_param_default(i),
      });
    }
    return list;
  }

  // The factory presets: a name and the six values in parameter order.
  presets() {
    const e = this.exports;
    const count = e.vornelle_param_count();
    const list = [];
    for (let p = 0; p < e.vornelle_preset_count(); ++p) {
      const values = [];
      for (let i = 0; i < count; ++i) values.push(e.vornelle_preset_value(p, i));
      list.push({ name: readText(this.memory, e.vornelle_preset_name(p)), values });
    }
    return list;
  }

  // The parameter index (0..5) a raw MIDI message sets (controllers 70..75 on any channel), or
  // the parameter count for any other message.
  midiParam(status, data1 = 0) {
    return this.checked(this.exports.vornelle_midi_param(status, data1));
  }

  // A controller value 0..127 as parameter `index`'s value, as the players scale CC 70..75.
  controllerValue(index, value) {
    return this.checked(this.exports.vornelle_controller_byte(index, value));
  }

  // The rule for a gain in dB that every front end's volume uses (vornelle_gain_from_db).
  gainFromDb(db) {
    return this.exports.vornelle_gain_from_db(db);
  }

  // MIDI channels written as the renderer's --channels takes them ("1-9,11-16"), read by the
  // module's own parser, as a mask with bit c - 1 for channel c; null gives the renderer's
  // default (every channel but the drums). A text it refuses throws a RangeError in its words.
  channelMask(text) {
    if (text === null) return this.checked(this.exports.vornelle_web_channels(0));
    // Channel lists are ASCII: any other character stands as one the parser refuses.
    const bytes = Uint8Array.from(text, (c) => (c.charCodeAt(0) < 0x80 ? c.charCodeAt(0) : 0x3f));
    const at = this.copyIn(Uint8Array.from([...bytes, 0]));
    try {
      return this.checked(this.exports.vornelle_web_channels(at));
    } finally {
      this.release(at);
    }
  }

  // The range a song setting must lie in, both ends allowed, as the module checks it:
  // { lowest, highest } for 'rate', 'bpm', 'ticksPerBeat' or 'tailSeconds'.
  songSettingRange(what) {
    const at = this.copyIn(new Uint8Array(16));
    try {
      this.checked(this.exports.vornelle_song_setting_range(kSongSettings[what] ?? -1, at, at + 8));
      const view = new DataView(this.memory.buffer, at, 16);
      return { lowest: view.getFloat64(0, true), highest: view.getFloat64(8, true) };
    } finally {
      this.release(at);
    }
  }

  // The longest song, or list of timed events, the page renders offline, in seconds: the page
  // holds the render as floats.
  maxRenderSeconds() {
    return this.exports.vornelle_web_max_seconds();
  }

  // The period a voice plays at these settings (host units, Int16Array) and the levels of its
  // harmonics 0..n in dB relative to the strongest (Float32Array): copies, computed by the
  // engine's own code.
  playedPeriod(waveform, strength, lowpass, shape) {
    const e = this.exports;
    if (this.period === 0) this.period = e.vornelle_period_create();
    if (this.period === 0) throw new Error(this.problem());
    this.checked(e.vornelle_period_compute(this.period, waveform, strength, lowpass, shape));
    const played = e.vornelle_period_played(this.period) >>> 0;
    const levels = e.vornelle_period_levels(this.period) >>> 0;
    return {
      played: new Int16Array(this.memory.buffer, played, e.vornelle_played_points()).slice(),
      levelsDb: new Float32Array(this.memory.buffer, levels, e.vornelle_played_harmonics() + 1).slice(),
    };
  }

  createSynth(rate) {
    return new Synth(this, rate);
  }

  // A MIDI file's bytes read by the renderer's own reader and played through its tick loop.
  // `settings`: channels (bit c - 1 for MIDI channel c), rate, bpm, ticksPerBeat, tailSeconds
  // and the six starting values. `onFrames(block)` receives each block of host-unit samples
  // (a view into the module's memory, valid during the call). Returns what the render counted;
  // a song the reader refuses or cannot play throws with the reader's words.
  renderSong(bytes, settings, onFrames) {
    const e = this.exports;
    // Refused before it is copied into the module's memory, in the module's words.
    if (bytes.length > e.vornelle_song_max_bytes()) {
      e.vornelle_web_song_load(0, bytes.length, settings.channels);
      throw new Error(this.problem());
    }
    const at = this.copyIn(bytes);
    let song;
    try {
      song = e.vornelle_web_song_load(at, bytes.length, settings.channels);
      if (song === 0) throw new Error(this.problem());
    } finally {
      this.release(at);
    }
    const globals = this.copyIn(Uint8Array.from(settings.values));
    try {
      const seconds = e.vornelle_song_seconds(song);
      this.state.songFrames = (pointer, count) => onFrames(new Float32Array(this.memory.buffer, pointer, count), seconds);
      const result = e.vornelle_web_song_render(song, settings.rate, settings.bpm, settings.ticksPerBeat, settings.tailSeconds, globals);
      if (result !== 0) throw new Error(this.problem());
      return {
        seconds,
        tracks: e.vornelle_song_tracks(song),
        played: e.vornelle_song_played(song),
        skipped: e.vornelle_song_skipped(song),
        stolen: e.vornelle_song_stolen(song),
        leftOut: {
          notes: e.vornelle_song_left_out(song, kLeftOut.notes),
          pitchBends: e.vornelle_song_left_out(song, kLeftOut.pitchBends),
          programChanges: e.vornelle_song_left_out(song, kLeftOut.programChanges),
          aftertouch: e.vornelle_song_left_out(song, kLeftOut.aftertouch),
        },
      };
    } finally {
      this.state.songFrames = null;
      this.release(globals);
      e.vornelle_song_free(song);
    }
  }

  // `bytes` copied into memory the module owns; returns its address (free with release).
  copyIn(bytes) {
    const at = this.exports.vornelle_alloc(Math.max(bytes.length, 1)) >>> 0;
    if (at === 0) throw new Error(this.problem());
    new Uint8Array(this.memory.buffer, at, bytes.length).set(bytes);
    return at;
  }

  release(at) {
    this.exports.vornelle_free(at);
  }
}

// The module instantiated at once from a compiled WebAssembly.Module or its bytes: what the
// audio worklet does in its constructor. `options.log(fd, text)` receives what it prints.
export function loadEngineSync(moduleOrBytes, options = {}) {
  const module =
    moduleOrBytes instanceof WebAssembly.Module ? moduleOrBytes : new WebAssembly.Module(moduleOrBytes);
  const state = { memory: null, log: options.log };
  return new Engine(new WebAssembly.Instance(module, imports(state, options.env)), state);
}

// The same, compiled off the calling thread where it is given bytes: for the page.
export async function loadEngine(moduleOrBytes, options = {}) {
  const module =
    moduleOrBytes instanceof WebAssembly.Module ? moduleOrBytes : await WebAssembly.compile(moduleOrBytes);
  const state = { memory: null, log: options.log };
  const instance = await WebAssembly.instantiate(module, imports(state, options.env));
  return new Engine(instance, state);
}

// A peak meter by the module's rule (VornelleMeter: a peak held for 300 ms, then falling 60 dB a
// second, never below its floor): the page's meter reads what the LV2 instrument's meter reads.
// It measures samples it is given in blocks of up to `maxFrames`; made once, it allocates
// nothing as it measures.
export class Meter {
  constructor(engine, rate, maxFrames) {
    this.engine = engine;
    this.handle = engine.exports.vornelle_meter_open(rate, 0);
    if (this.handle === 0) throw new RangeError(engine.problem());
    this.maxFrames = maxFrames;
    this.at = engine.copyIn(new Uint8Array(4 * maxFrames));
    this.view = new Float32Array(engine.memory.buffer, this.at, maxFrames);
  }

  // `samples[0 .. count - 1]`, 1.0 at full scale; count at most maxFrames.
  process(samples, count) {
    if (this.view.buffer !== this.engine.memory.buffer) this.view = new Float32Array(this.engine.memory.buffer, this.at, this.maxFrames);
    for (let i = 0; i < count; ++i) this.view[i] = samples[i];
    this.engine.checked(this.engine.exports.vornelle_meter_process(this.handle, this.at, count));
  }

  // The reading in dBFS, the meter's floor for silence.
  db() {
    return this.engine.exports.vornelle_meter_db(this.handle);
  }

  destroy() {
    this.engine.exports.vornelle_meter_close(this.handle);
    this.engine.release(this.at);
  }
}

// The machine played live one event at a time: { type, ... } as kEventTypes names them, with
// the fields of the page's messages (note, velocity; controller, value; status, data1, data2;
// index, value). The audio worklet plays the page's messages through it, and renderNotes a
// recording's event list, so the two play alike by construction. `values` are the six
// settings, kept as 'param' events move them; a panic makes a fresh machine with them.
export class LivePlayer {
  constructor(engine, rate, values) {
    this.engine = engine;
    this.rate = rate;
    this.values = Int32Array.from(values);
    this.synth = this.freshSynth();
  }

  freshSynth() {
    const synth = this.engine.createSynth(this.rate);
    try {
      this.values.forEach((value, index) => synth.setParam(index, value));
    } catch (error) {
      synth.destroy();
      throw error;
    }
    return synth;
  }

  // Plays `event` at the start of the next render. A value the module refuses, or an unknown
  // kind, throws a RangeError and changes nothing.
  play(event) {
    const synth = this.synth;
    switch (event.type) {
      case 'noteOn':
        synth.noteOn(event.note, event.velocity);
        break;
      case 'noteOff':
        synth.noteOff(event.note);
        break;
      case 'controller':
        synth.controller(event.controller, event.value);
        break;
      case 'midi':
        synth.midi(event.status, event.data1 ?? 0, event.data2 ?? 0);
        break;
      case 'param':
        // Kept only once the module has taken it: a panic's fresh machine is made from these.
        synth.setParam(event.index, event.value);
        this.values[event.index] = event.value;
        break;
      case 'stopAll':
        synth.stopAll();
        break;
      case 'panic': {
        // Every sound cut at once: a fresh machine with the same settings.
        const fresh = this.freshSynth();
        synth.destroy();
        this.synth = fresh;
        break;
      }
      default:
        throw new RangeError(`no event of kind ${event.type}: ${kEventTypes.join(', ')}`);
    }
  }

  destroy() {
    this.synth.destroy();
  }
}

// Played events kept as numbers in blocks of kLogBlockEvents rows (the frame, the kind's index in
// kEventTypes, then its fields in kEventFields' order), so the worklet keeps an evening's playing
// without an object per event, and copies it out in a few blocks. Past `maxEvents` it keeps no
// more and says it is incomplete.
const kLogStride = 5; // the frame, the kind, at most three fields
export const kLogBlockEvents = 8192;
const kFieldsOf = kEventTypes.map((type) => Object.keys(kEventFields[type]));

export class EventLog {
  constructor(maxEvents) {
    this.maxEvents = maxEvents;
    this.blocks = [];
    this.count = 0;
    this.complete = true;
  }

  // `event` (a LivePlayer event the player has taken) at `frame`.
  add(frame, event) {
    if (this.count >= this.maxEvents) {
      this.complete = false;
      return;
    }
    const kind = kEventTypes.indexOf(event.type);
    const block = Math.floor(this.count / kLogBlockEvents);
    if (block === this.blocks.length) this.blocks.push(new Float64Array(kLogBlockEvents * kLogStride));
    const row = this.blocks[block];
    let at = (this.count % kLogBlockEvents) * kLogStride;
    row[at++] = frame;
    row[at++] = kind;
    for (const field of kFieldsOf[kind]) row[at++] = event[field] ?? 0;
    this.count += 1;
  }

  // A copy to post: { count, blocks } with the used rows only; null where it is incomplete.
  copy() {
    if (!this.complete) return null;
    const blocks = this.blocks.map((b, i) => b.slice(0, Math.min(kLogBlockEvents, this.count - i * kLogBlockEvents) * kLogStride));
    return { count: this.count, blocks };
  }
}

// A copy from EventLog.copy() as the events renderNotes takes: { frame, type, ...fields }.
export function loggedEvents({ count, blocks }) {
  const events = [];
  for (let i = 0; i < count; ++i) {
    const row = blocks[Math.floor(i / kLogBlockEvents)];
    let at = (i % kLogBlockEvents) * kLogStride;
    const event = { frame: row[at++], type: kEventTypes[row[at++]] };
    for (const field of kFieldsOf[kEventTypes.indexOf(event.type)]) event[field] = row[at++];
    events.push(event);
  }
  return events;
}

// ---- The page's side of the live sound. The audio worklet reports its level every
// kLevelReportFrames frames; LiveSound keeps the latest report for the page to show:
//   peakDb       what went to the speakers as the module's peak meter reads it (Meter), dBFS:
//                0 = full scale, the meter's floor (-90) for silence
//   reductionDb  how far the compressor and the limiter together pulled the loudest moment
//                down, in dB (0 or more)
//   limitingDb   the limiter's part of it
//   limit        true while the limiter pulls a peak down by more than kLimitLightDb (1 dB): the
//                LIMIT light
// `onLevel(live)` is called after each report. Messages to the worklet wait in order until
// attach(node) gives the AudioWorkletNode.
export const kLevelReportFrames = 1024;
// A recording's samples come from the worklet in 'recorded' chunks of this many frames (the last
// one shorter), and go back to it emptied as 'chunk' messages.
export const kRecordChunkFrames = 16384;

export class LiveSound {
  constructor() {
    this.port = null;
    this.rate = 0; // the sound's sample rate, once it runs
    this.pending = [];
    this.handlers = new Map();
    this.peakDb = null; // until the first report
    this.reductionDb = 0;
    this.limitingDb = 0;
    this.limit = false;
    this.onLevel = () => {};
    this.on('level', (report) => {
      this.peakDb = report.peakDb;
      this.reductionDb = report.compressionDb + report.limitingDb;
      this.limitingDb = report.limitingDb;
      this.limit = report.limit;
      this.onLevel(this);
    });
  }

  // The worklet's node, once the sound has started; the messages sent before go first.
  attach(node) {
    this.rate = node.context.sampleRate;
    this.port = node.port;
    this.port.onmessage = (event) => this.handlers.get(event.data?.type)?.forEach((handle) => handle(event.data));
    for (const [message, transfer] of this.pending) this.port.postMessage(message, transfer);
    this.pending = [];
    this.handlers.get('attached')?.forEach((handle) => handle({ type: 'attached' }));
  }

  get running() {
    return this.port !== null;
  }

  send(message, transfer = []) {
    if (this.port) this.port.postMessage(message, transfer);
    else this.pending.push([message, transfer]);
  }

  // `handle(message)` for each message of `type` the worklet sends ('level', 'recorded',
  // 'recordStopped', 'refused'), and 'attached' once the sound runs.
  on(type, handle) {
    if (!this.handlers.has(type)) this.handlers.set(type, []);
    this.handlers.get(type).push(handle);
  }
}
