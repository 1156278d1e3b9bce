// A small format-1 MIDI file for the tests, written byte by byte: a tempo map in its first
// track (four tempos), notes, a sound controller, the pedal and the volume on channel 1, and
// notes on channel 10.
import { writeFileSync } from 'node:fs';

const kDivision = 480; // pulses per quarter note

function variableLength(value) {
  const bytes = [value & 0x7f];
  for (let v = value >>> 7; v > 0; v >>>= 7) bytes.unshift((v & 0x7f) | 0x80);
  return bytes;
}

// `events`: [pulse, ...bytes] in time order; the end-of-track event follows the last.
function track(events) {
  const body = [];
  let now = 0;
  for (const [pulse, ...bytes] of events) {
    body.push(...variableLength(pulse - now), ...bytes);
    now = pulse;
  }
  body.push(0, 0xff, 0x2f, 0);
  return [0x4d, 0x54, 0x72, 0x6b, ...u32(body.length), ...body];
}

const u32 = (v) => [(v >>> 24) & 0xff, (v >>> 16) & 0xff, (v >>> 8) & 0xff, v & 0xff];
const tempo = (pulse, microseconds) => [pulse, 0xff, 0x51, 3, (microseconds >> 16) & 0xff, (microseconds >> 8) & 0xff, microseconds & 0xff];

export function midiFile(path) {
  const tempos = track([tempo(0, 500000), tempo(480, 300000), tempo(1440, 750000), tempo(2400, 410000)]);
  const melody = [];
  for (let i = 0; i < 12; ++i) {
    const at = i * 240;
    melody.push([at, 0x90, 48 + ((i * 5) % 24), 60 + i * 5], [at + 200, 0x80, 48 + ((i * 5) % 24), 0]);
  }
  // Shape moves a third of the way in, the pedal holds the middle notes, the volume drops.
  melody.push([960, 0xb0, 73, 100], [1190, 0xb0, 64, 127], [1700, 0xb0, 64, 0], [1700, 0xb0, 7, 70]);
  melody.sort((a, b) => a[0] - b[0]); // stable: events at one pulse keep their order
  const drums = [];
  for (let i = 0; i < 8; ++i) drums.push([i * 360 + 10, 0x99, 36 + i, 100], [i * 360 + 100, 0x89, 36 + i, 0]);
  const header = [0x4d, 0x54, 0x68, 0x64, ...u32(6), 0, 1, 0, 3, kDivision >> 8, kDivision & 0xff];
  writeFileSync(path, Buffer.from([...header, ...tempos, ...track(melody), ...track(drums)]));
}
