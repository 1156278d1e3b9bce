// The audio worklet that plays the machine live: the module instantiated at once from the bytes
// the page passes in processorOptions, the page's messages played as events, one render per
// 128-frame quantum, then the page's compressor, volume and limiter. It reports the level, and
// while recording it sends what was heard and the machine's own samples in chunks.
// process() allocates nothing: its messages and chunks are made before it runs (only a recording
// that stops by itself there, at its length or for want of a chunk, copies its event log).
import { EventLog, LivePlayer, Meter, kLevelReportFrames, kRecordChunkFrames, loadEngineSync } from './engine.js';
import { OutputLevel, kLimitLightDb } from './output_level.js';

const kChunkFrames = kRecordChunkFrames;
const kChunkPool = 6; // chunks on their way or waiting: 2 s at 48 kHz before one is lost
// The events kept since the machine was made (or since a panic while not recording), for a
// recording's event list: far beyond an evening's playing, and a bound on the worklet's memory.
const kMaxLoggedEvents = 1 << 20;

class VornelleProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, params, volumeDb } = options.processorOptions;
    this.engine = loadEngineSync(module);
    this.player = new LivePlayer(this.engine, sampleRate, params);
    this.level = new OutputLevel(sampleRate, volumeDb, (db) => this.engine.gainFromDb(db));
    this.meter = new Meter(this.engine, sampleRate, this.engine.exports.vornelle_max_frames());
    this.sinceReport = 0;
    this.report = { type: 'level', peakDb: 0, peak: 0, compressionDb: 0, limitingDb: 0, limit: false };
    this.startLog();
    this.recording = null;
    // Messages arrive between quanta, so an event takes effect with the next render.
    this.port.onmessage = (event) => this.receive(event.data);
    this.port.postMessage({ type: 'ready' });
  }

  // The event log starts afresh with the machine: frames count from here, and `values` are the
  // settings it was made with.
  startLog() {
    this.frame = 0;
    this.log = new EventLog(kMaxLoggedEvents);
    this.logValues = Array.from(this.player.values);
  }

  receive(message) {
    try {
      if (message === null || typeof message !== 'object') throw new RangeError('a message is an object with a type');
      if (message.type === 'volume') this.level.setVolume(message.db);
      else if (message.type === 'record') this.startRecording(message);
      else if (message.type === 'stopRecord') this.stopRecording('stopped');
      else if (message.type === 'chunk') this.takeBack(message);
      else this.play(message);
    } catch (error) {
      // Refused and nothing kept; the page hears of it.
      this.port.postMessage({ type: 'refused', message: error.message });
    }
  }

  play(message) {
    this.player.play(message);
    if (message.type === 'panic' && this.recording === null) {
      this.startLog();
      return;
    }
    this.log.add(this.frame, message);
  }

  // { maxFrames }: the longest the page keeps. The pool's chunks are made here, not in process().
  startRecording({ maxFrames }) {
    if (!Number.isInteger(maxFrames) || maxFrames < 1) throw new RangeError(`a recording of ${maxFrames} frames`);
    if (this.recording) this.stopRecording('stopped');
    const chunk = () => ({ type: 'recorded', heard: new Float32Array(kChunkFrames), machine: new Float32Array(kChunkFrames), frames: 0 });
    this.recording = {
      start: this.frame,
      frames: 0,
      maxFrames,
      pool: Array.from({ length: kChunkPool }, chunk),
      current: null,
    };
    this.recording.current = this.recording.pool.pop();
  }

  // A chunk the page has copied, back in the pool; one from an earlier recording is let go.
  takeBack({ heard, machine }) {
    const fits = (a) => a instanceof Float32Array && a.length === kChunkFrames;
    if (!fits(heard) || !fits(machine)) throw new RangeError(`a chunk holds ${kChunkFrames} frames`);
    this.recording?.pool.push({ type: 'recorded', heard, machine, frames: 0 });
  }

  // Sends the chunk being filled, then the end with the event list that reproduces the
  // machine's samples. `reason`: 'stopped', 'full' (maxFrames reached) or 'lost' (no chunk came
  // back in time).
  stopRecording(reason) {
    const r = this.recording;
    if (!r) return;
    this.recording = null;
    if (r.current && r.current.frames > 0) this.port.postMessage(r.current, [r.current.heard.buffer, r.current.machine.buffer]);
    this.port.postMessage({
      type: 'recordStopped',
      reason,
      rate: sampleRate,
      frames: r.frames,
      start: r.start,
      values: this.logValues,
      log: this.log.copy(),
    });
  }

  record(heard, machine, fullScale, count) {
    const r = this.recording;
    for (let i = 0; i < count; ) {
      const c = r.current;
      const n = Math.min(count - i, kChunkFrames - c.frames, r.maxFrames - r.frames);
      for (let k = 0; k < n; ++k) {
        c.heard[c.frames + k] = heard[i + k];
        c.machine[c.frames + k] = machine[i + k] / fullScale;
      }
      c.frames += n;
      r.frames += n;
      i += n;
      if (r.frames === r.maxFrames) {
        this.stopRecording('full');
        return;
      }
      if (c.frames === kChunkFrames) {
        this.port.postMessage(c, [c.heard.buffer, c.machine.buffer]);
        r.current = r.pool.pop() ?? null;
        if (r.current === null) {
          this.stopRecording('lost');
          return;
        }
        r.current.frames = 0;
      }
    }
  }

  // Input 0 is a song the page plays; output 0 the page's sound, output 1 the same at the volume
  // with neither the compressor nor the limiter (where it passes 1.0 the sound would clip).
  process(inputs, outputs) {
    const out = outputs[0][0];
    const count = out.length;
    const synth = this.player.synth;
    synth.render(count);
    const song = inputs[0]?.[0] ?? null;
    this.level.process(synth.output, count, this.engine.fullScale, song, out, outputs[1]?.[0] ?? null);
    this.meter.process(out, count);
    if (this.recording) this.record(out, synth.output, this.engine.fullScale, count);
    this.frame += count;
    this.sinceReport += count;
    if (this.sinceReport >= kLevelReportFrames) {
      this.sinceReport = 0;
      const report = this.level.takeReport(this.report);
      report.limit = report.limitingDb > kLimitLightDb;
      report.peakDb = this.meter.db();
      this.port.postMessage(report);
    }
    return true;
  }
}

registerProcessor('vornelle', VornelleProcessor);
