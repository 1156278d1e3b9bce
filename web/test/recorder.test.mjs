// A recording on the page's side: its length limit at each rate, its chunks into the two WAV
// files (16-bit heard, float machine) read back chunk by chunk, and what it says when it stops.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { EventLog, kLogBlockEvents, loggedEvents } from '../js/engine.js';
import { Recording, clockText, kMaxRecordSeconds, recordingLimitFrames } from '../js/recorder.js';

// A WAV file's chunks by their ids, and its format.
async function readWav(blob) {
  const bytes = Buffer.from(await blob.arrayBuffer());
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  assert.equal(bytes.readUInt32LE(4), bytes.length - 8, 'the RIFF size');
  assert.equal(bytes.toString('latin1', 8, 12), 'WAVE');
  const chunks = {};
  for (let at = 12; at < bytes.length; ) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    chunks[id] = bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  const fmt = chunks['fmt '];
  return {
    chunks,
    format: fmt.readUInt16LE(0),
    channels: fmt.readUInt16LE(2),
    rate: fmt.readUInt32LE(4),
    byteRate: fmt.readUInt32LE(8),
    bits: fmt.readUInt16LE(14),
  };
}

test('a recording stops at 10 minutes, or sooner where the rate would fill 256 MiB', () => {
  const budget = Math.floor((256 * 1024 * 1024) / 6);
  const rows = [
    [8000, kMaxRecordSeconds * 8000],
    [44100, kMaxRecordSeconds * 44100],
    [48000, kMaxRecordSeconds * 48000],
    [96000, budget], // 7 min 46 s
    [192000, budget],
  ];
  for (const [rate, frames] of rows) assert.equal(recordingLimitFrames(rate), frames, `${rate} Hz`);
});

test('lengths as a clock', () => {
  const rows = [[0, '0:00'], [7.9, '0:07'], [600, '10:00'], [3723, '1:02:03']];
  for (const [seconds, text] of rows) assert.equal(clockText(seconds), text);
});

// Two chunks as the worklet sends them: full-size arrays, `frames` of them filled.
function recorded(heard, machine) {
  const chunk = (values) => {
    const full = new Float32Array(16384);
    full.set(values);
    return full;
  };
  return { heard: chunk(heard), machine: chunk(machine), frames: heard.length };
}

test('the heard file is 16-bit, the machine\'s float, both of exactly the frames recorded', async () => {
  const r = new Recording(44100, 1000);
  const lsb = 1 / 32768;
  r.add(recorded([0, 0.5 * lsb, 1.5 * lsb, -1], [0.1, -0.25, 1e-30]));
  r.add(recorded([0.75 * lsb, 2], [3.5, 0]));
  assert.equal(r.frames, 6);
  const heard = await readWav(r.heardWav());
  assert.deepEqual([heard.format, heard.channels, heard.rate, heard.byteRate, heard.bits], [1, 1, 44100, 88200, 16]);
  const pcm = heard.chunks.data;
  assert.deepEqual(Array.from({ length: pcm.length / 2 }, (_, i) => pcm.readInt16LE(2 * i)), [0, 0, 2, -32768, 1, 32767]);
  const machine = await readWav(r.machineWav());
  assert.deepEqual([machine.format, machine.channels, machine.rate, machine.byteRate, machine.bits], [3, 1, 44100, 176400, 32]);
  assert.equal(machine.chunks.fact.readUInt32LE(0), 6, 'the fact chunk counts the frames');
  const data = machine.chunks.data;
  const floats = Array.from({ length: data.length / 4 }, (_, i) => data.readFloatLE(4 * i));
  assert.deepEqual(floats, Array.from(Float32Array.of(0.1, -0.25, 1e-30, 0, 3.5, 0)), 'as they came, the unfilled end left out');
  assert.deepEqual(Array.from(r.machineSamples()), floats);
});

test('what the recorder says when it stops, and the render it offers', () => {
  const r = new Recording(48000, 48000 * 600);
  r.add(recorded(new Array(16384).fill(0), new Array(16384).fill(0)));
  const rows = [
    ['stopped', 'Recorded 0:00 at 48000 Hz.'],
    ['full', 'Recording stopped at 0:00: the page keeps at most 10:00 at 48000 Hz. Download it below.'],
    ['lost', 'Recording stopped at 0:00: the page fell behind and could not take the sound in time. What came before is below.'],
  ];
  const log = new EventLog(10);
  log.add(0, { type: 'stopAll' });
  for (const [reason, text] of rows) {
    r.finish({ reason, start: 256, values: [1, 2, 3, 4, 5, 6], log: log.copy() });
    assert.equal(r.stoppedText(), text);
  }
  const names = ['waveform', 'strength', 'lowpass', 'shape', 'decay', 'release'];
  assert.deepEqual(r.renderArguments(names), {
    events: [{ frame: 0, type: 'stopAll' }],
    options: { rate: 48000, from: 256, frames: 256 + 16384, waveform: 1, strength: 2, lowpass: 3, shape: 4, decay: 5, release: 6 },
  });
  r.finish({ reason: 'stopped', start: 0, values: [], log: null });
  assert.equal(r.renderArguments(names), null, 'no event list where the worklet kept none');
});

test('the event log gives back every kind of event across its blocks, and stops whole at its size', () => {
  const kinds = [
    { type: 'noteOn', note: 60, velocity: 127 },
    { type: 'noteOff', note: 0 },
    { type: 'controller', controller: 64, value: 127 },
    { type: 'midi', status: 0xf8, data1: 0, data2: 0 },
    { type: 'param', index: 5, value: 127 },
    { type: 'stopAll' },
    { type: 'panic' },
  ];
  const count = kLogBlockEvents + 3; // past a block's end
  const log = new EventLog(count);
  const expected = [];
  for (let i = 0; i < count; ++i) {
    const event = { ...kinds[i % kinds.length], frame: 2 ** 40 + 128 * i }; // frames past 32 bits
    log.add(event.frame, event);
    expected.push(event);
  }
  const copy = log.copy();
  assert.equal(copy.blocks.length, 2);
  assert.deepEqual(loggedEvents(copy), expected);
  log.add(0, kinds[0]);
  assert.equal(log.copy(), null, 'one event past its size: the log says it is incomplete');
  // A raw MIDI message's missing data bytes come back as 0, as the player plays them.
  const short = new EventLog(1);
  short.add(0, { type: 'midi', status: 0xfe });
  assert.deepEqual(loggedEvents(short.copy()), [{ frame: 0, type: 'midi', status: 0xfe, data1: 0, data2: 0 }]);
});
