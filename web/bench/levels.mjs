// The page's level (not a test): chords of 1, 4 and 16 notes at velocity 127 played live
// through the audio worklet (under node, the real module inside), their RMS and peak in dBFS at
// three volumes, ahead of the page's level and after it, over the first two seconds.
//   node web/bench/levels.mjs        (after cmake --build --preset web)
import { levelsDb, openWorklet, strikeChord } from '../test/worklet_host.mjs';

const kRate = 48000;
const kQuanta = Math.round((2 * kRate) / 128);
const dB = (v) => (v >= 0 ? '+' : '−') + Math.abs(v).toFixed(1);

console.log('| Notes | Machine RMS / peak | 0 dB: RMS / peak | −6 dB: RMS / peak | −12 dB: RMS / peak | LIMIT lit at 0 dB |');
console.log('|---|---|---|---|---|---|');
for (const notes of [1, 4, 16]) {
  const cells = [];
  let machine = null;
  let lit = false;
  for (const volumeDb of [0, -6, -12]) {
    const w = openWorklet({ rate: kRate, volumeDb });
    strikeChord(w.send, notes);
    const { heard } = w.quanta(kQuanta);
    if (volumeDb === 0) lit = w.taken().some((m) => m.type === 'level' && m.limit);
    const out = levelsDb(heard);
    cells.push(`${dB(out.rmsDb)} / ${dB(out.peakDb)}`);
    if (!machine) {
      const m = openWorklet({ rate: kRate, volumeDb: 0 });
      strikeChord(m.send, notes);
      m.send({ type: 'record', maxFrames: kQuanta * 128 });
      m.quanta(kQuanta);
      m.send({ type: 'stopRecord' });
      const samples = m.taken().filter((x) => x.type === 'recorded').flatMap((c) => [...c.machine.subarray(0, c.frames)]);
      machine = levelsDb(samples);
    }
  }
  console.log(`| ${notes} | ${dB(machine.rmsDb)} / ${dB(machine.peakDb)} | ${cells.join(' | ')} | ${lit ? 'yes' : 'no'} |`);
}
