// The WebAssembly module under node against the native build of the same interface: every
// scenario's output, every value text and the played period, bit for bit.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { LiveSound, checkedMidiData, loadEngineSync } from '../js/engine.js';
import { channelMask, renderNotes, renderSong } from '../js/offline.js';
import { Fnv } from './fnv.mjs';
import { GoldenRun, printAdvice, readGolden } from './golden.mjs';
import { golden, need, reference, repo, scenarios, site } from './paths.mjs';

const wasm = need(path.join(site, 'vornelle.wasm'), 'build it with cmake --preset web && cmake --build --preset web');
need(reference, 'build it with cmake --build --preset release');
const engine = loadEngineSync(readFileSync(wasm));

const nativeLines = (...args) => execFileSync(reference, args, { encoding: 'utf8' }).trim().split('\n');

// The scenario file's commands through the module's live machine, as the native runner does:
// its lines, and each scenario's run for the stored sound.
function runScenarios(text) {
  const results = [];
  const runs = [];
  let current = null;
  const finish = () => {
    if (!current) return;
    results.push(`${current.name} ${current.hash.hex()} ${current.hash.frames}`);
    runs.push(current.run);
    current.synth.destroy();
  };
  for (const line of text.split('\n')) {
    const [command, ...args] = line.trim().split(/\s+/);
    if (!command || command.startsWith('#')) continue;
    const [a, b] = args.map(Number);
    if (command === 'scenario') {
      finish();
      current = {
        name: args[0],
        synth: engine.createSynth(Number(args[1])),
        hash: new Fnv(),
        run: new GoldenRun(args[0]),
      };
    } else if (command === 'param') current.synth.setParam(a, b);
    else if (command === 'on') current.synth.noteOn(a, b);
    else if (command === 'off') current.synth.noteOff(a);
    else if (command === 'cc') current.synth.controller(a, b);
    else if (command === 'stop') current.synth.stopAll();
    else if (command === 'render') {
      for (let i = 0; i < (args.length > 1 ? b : 1); ++i) {
        current.synth.render(a);
        current.hash.add(current.synth.output.subarray(0, a));
        current.run.add(current.synth.output.subarray(0, a));
      }
    } else throw new Error(`unknown command: ${line}`);
  }
  finish();
  return { results, runs };
}

test('every scenario renders the native build\'s samples', () => {
  const native = nativeLines('scenarios', scenarios);
  const module = runScenarios(readFileSync(scenarios, 'utf8')).results;
  assert.ok(native.length >= 10, 'the scenario file holds the sessions');
  assert.deepEqual(module, native);
});

test('every scenario renders the stored sound', () => {
  const stored = readGolden(path.join(golden, 'live_scenarios.txt'));
  const { runs } = runScenarios(readFileSync(scenarios, 'utf8'));
  const differences = runs.map((run) => run.difference(stored.get(run.name))).filter(Boolean);
  assert.equal(runs.length, stored.size, 'one stored record per scenario');
  assert.deepEqual(differences, [], printAdvice);
});

test('value texts match the native build at several rates', () => {
  for (const rate of [8000, 44100, 48000, 192000]) {
    const synth = engine.createSynth(rate);
    const module = [];
    for (const p of engine.params()) {
      for (let v = p.min; v <= p.max; ++v) {
        module.push(`${p.index} ${v} ${synth.valueText(p.index, v)}`);
      }
    }
    synth.destroy();
    assert.deepEqual(module, nativeLines('texts', String(rate)), `at ${rate} Hz`);
  }
});

test('the played period and its levels match the native build', () => {
  const settings = [
    [0, 128, 129, 32], // the defaults
    [0, 0, 129, 32], // the plain sawtooth
    [9, 56, 40, 1],
    [99, 128, 129, 128],
    [128, 128, 2, 77],
  ];
  for (const s of settings) {
    const { played, levelsDb } = engine.playedPeriod(...s);
    const period = new Fnv();
    period.add(played);
    const levels = new Fnv();
    levels.add(levelsDb);
    assert.equal(`${period.hex()} ${levels.hex()}`, nativeLines('period', ...s.map(String))[0], `settings ${s}`);
  }
});

test('the parameter table and the presets come from the machine', () => {
  const names = engine.params().map((p) => [p.name, p.min, p.max, p.default]);
  assert.deepEqual(names, [
    ['Waveform', 0, 128, 0],
    ['Strength', 0, 128, 128],
    ['Lowpass', 2, 129, 129],
    ['Shape', 1, 128, 32],
    ['Decay', 0, 128, 32],
    ['Release', 0, 127, 32],
  ]);
  const presets = engine.presets();
  assert.equal(presets.length, 8);
  assert.deepEqual(presets[0], { name: 'Plain Sawtooth', values: [0, 0, 129, 32, 32, 32] });
});

test('renderNotes splits the quanta at each event, as the native reference does', async (t) => {
  const { mkdtempSync, rmSync } = await import('node:fs');
  const { tmpdir } = await import('node:os');
  const dir = mkdtempSync(path.join(tmpdir(), 'vornelle-notes-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const cases = [
    { rate: 44100, frames: 30000, params: [[3, 64]], notes: [[1000, 57, 100], [20001, 57, 0]] },
    { rate: 48000, frames: 9000, params: [], notes: [[0, 60, 127], [0, 64, 127], [130, 60, 0], [5000, 64, 0]] },
    { rate: 22050, frames: 4000, params: [[5, 0]], notes: [[7, 69, 1], [7, 69, 0], [129, 70, 127]] },
  ];
  for (const [i, c] of cases.entries()) {
    const options = { rate: c.rate, frames: c.frames };
    const params = engine.params();
    for (const [index, value] of c.params) options[params[index].name.toLowerCase()] = value;
    const events = c.notes.map(([frame, note, velocity]) => ({ frame, note, velocity }));
    const page = renderNotes(engine, events, options);
    const out = path.join(dir, `${i}.f32`);
    execFileSync(reference, ['notes', out, String(c.rate), String(c.frames),
      ...c.params.map(([index, value]) => `p=${index}:${value}`),
      ...c.notes.map((n) => n.join(':'))]);
    const native = new Float32Array(readFileSync(out).buffer.slice(0));
    assert.equal(page.length, native.length, `case ${i}: length`);
    assert.ok(page.some((s) => s !== 0), `case ${i} sounds`);
    const first = page.findIndex((s, k) => !Object.is(s, native[k]));
    assert.equal(first, -1, `case ${i}: first difference at frame ${first}`);
  }
});

// The next double above and below `x`: one step past either end of a range.
function nextUp(x) {
  if (x === 0) return Number.MIN_VALUE;
  const f = new Float64Array([x]);
  new BigInt64Array(f.buffer)[0] += x > 0 ? 1n : -1n;
  return f[0];
}
const nextDown = (x) => -nextUp(-x);

// A MIDI file of one note, a quarter at the file's tempo (120 bpm): the quickest song to render.
const oneNote = Uint8Array.from([
  0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
  0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, 12, 0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0, 0xff, 0x2f, 0,
]);

// A MIDI file of one note held `ticks` at 96 to a quarter and the file's tempo (120 bpm): its
// last event falls at ticks / 192 s.
function heldNote(ticks) {
  const delta = [ticks & 0x7f];
  for (let v = ticks >>> 7; v > 0; v >>>= 7) delta.unshift((v & 0x7f) | 0x80);
  const events = [0, 0x90, 60, 100, ...delta, 0x80, 60, 0, 0, 0xff, 0x2f, 0];
  return Uint8Array.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, events.length, ...events]);
}

test('a song past the page\'s longest is refused with a length that shows it longer', () => {
  const rows = [
    [600 * 192 + 1, /the song lasts 600\.01 s \(10 min 0 s\), longer than the page renders \(10 min 0 s\)/],
    [Math.round(600.3 * 192), /the song lasts 600\.3 s /],
    [86400 * 192, /the song lasts 86400\.0 s \(1 day 0 h\)/],
  ];
  for (const [ticks, words] of rows) assert.throws(() => renderSong(engine, heldNote(ticks), { rate: 8000, tail: 0 }), words);
  const { samples } = renderSong(engine, heldNote(600 * 192), { rate: 8000, tail: 0 });
  assert.equal(samples.length, 600 * 8000, 'exactly the longest is rendered');
});

test('renderNotes takes both ends of each range, and refuses one step past each before it renders', () => {
  const rate = 8000; // the lowest: the longest render is quickest here
  const longest = 600 * rate;
  const taken = [
    [[], { rate: 8000, frames: 0 }, 0],
    [[], { rate: 192000, frames: 1 }, 1],
    [[], { rate, frames: longest }, longest],
    [[], { rate, from: 5, frames: 5 + longest }, longest],
    [[{ frame: longest, note: 60, velocity: 100 }], { rate, tail: 0 }, longest],
    // Nothing sounds: the render ends with the quantum the last event falls in.
    [[{ frame: 10, note: 60, velocity: 0 }], { rate, tail: 600 }, 128],
    [[{ frame: 0, type: 'param', index: 3, value: 1 }, { frame: 0, type: 'param', index: 3, value: 128 }], { rate, frames: 8 }, 8],
    [[{ frame: 0, type: 'midi', status: 0x80, data1: 0, data2: 0 }, { frame: 0, type: 'midi', status: 0xff }], { rate, frames: 8 }, 8],
  ];
  for (const [events, options, frames] of taken) {
    assert.equal(renderNotes(engine, events, options).length, frames, JSON.stringify(options));
  }
  const refused = [
    [[], { rate: 7999 }, /rate 7999/],
    [[], { rate: 192001 }, /rate 192001/],
    [[], { shape: 0 }, /shape 0 is outside 1\.\.128/],
    [[], { lowpass: 130 }, /lowpass 130/],
    [[], { decay: 1.5 }, /decay 1\.5/],
    [[], { frames: -1 }, /frames -1/],
    [[], { rate, frames: longest + 1 }, /frames 4800001 must be a whole number of frames 0\.\.4800000/],
    [[], { rate, from: 5, frames: 4 }, /frames 4 must be a whole number of frames 5\.\.4800005/],
    [[], { from: -1 }, /from -1/],
    [[], { frames: 10.5 }, /frames 10\.5/],
    [[], { tail: nextDown(0) }, /tail -5e-324/],
    [[], { tail: nextUp(600) }, /tail 600\.0000000000001/],
    [[{ frame: longest + 1, note: 60, velocity: 100 }], { rate }, /an event at frame 4800001 lies past the longest render \(600 s at 8000 Hz\)/],
    [[{ frame: 0, note: 128, velocity: 1 }], {}, /event 0: note 128 is outside 0\.\.127/],
    [[{ frame: 0.5, note: 60, velocity: 1 }], {}, /event 0: frame 0\.5/],
    [[{ frame: 0, type: 'param', index: 3, value: 0 }], {}, /value 0 is outside 1\.\.128/],
    [[{ frame: 0, type: 'param', index: 3, value: 129 }], {}, /value 129 is outside 1\.\.128/],
    [[{ frame: 0, type: 'param', index: 6, value: 0 }], {}, /index 6 is outside 0\.\.5/],
    [[{ frame: 0, type: 'midi', status: 0x7f }], {}, /status 127 is outside 128\.\.255/],
    [[{ frame: 0, type: 'midi', status: 0x90, data1: 128 }], {}, /data1 128/],
    [[{ frame: 0, type: 'controller', controller: 64, value: -1 }], {}, /value -1/],
    [[{ frame: 0, type: 'louder' }], {}, /no event of kind louder/],
    [[null], {}, /event 0: not an event/],
  ];
  for (const [events, options, message] of refused) {
    assert.throws(() => renderNotes(engine, events, options), message, JSON.stringify([events, options]));
  }
});

test('without a length, renderNotes goes on while the machine sounds, up to the tail', () => {
  const note = [{ frame: 0, note: 57, velocity: 127 }, { frame: 4410, note: 57, velocity: 0 }];
  const peak = (samples) => samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);
  const quick = renderNotes(engine, note, { release: 0 });
  assert.ok(quick.length > 4410 && quick.length < 4410 + 1024, `a fast release ends soon: ${quick.length} frames`);
  assert.ok(peak(quick.subarray(-128)) < 0.01 * peak(quick.subarray(0, 4410)), 'and ends nearly silent');
  const slow = renderNotes(engine, note, { release: 127, tail: 1 });
  assert.equal(slow.length, 4410 + 44100, 'a slow release is cut at the tail');
});

test('the sustain pedal holds a live note past its off until the pedal goes up', () => {
  const peakAfterOff = (pedal) => {
    const synth = engine.createSynth(44100);
    synth.setParam(5, 0); // the quickest release: a note let go is silent within a few ms
    if (pedal) synth.controller(64, 127);
    synth.noteOn(57, 127);
    for (let i = 0; i < 20; ++i) synth.render(128);
    synth.noteOff(57);
    for (let i = 0; i < 40; ++i) synth.render(128); // 116 ms
    synth.render(128);
    let peak = Math.max(...synth.output.subarray(0, 128).map(Math.abs));
    synth.controller(64, 0);
    for (let i = 0; i < 40; ++i) synth.render(128);
    synth.render(128);
    const released = Math.max(...synth.output.subarray(0, 128).map(Math.abs));
    synth.destroy();
    return [peak, released];
  };
  const [free] = peakAfterOff(false);
  const [held, released] = peakAfterOff(true);
  assert.ok(free < 1, `without the pedal the note has ended (${free})`);
  assert.ok(held > 1000, `with it the note sounds on (${held})`);
  assert.ok(released < 1, `until the pedal goes up (${released})`);
});

test('renderSong reports its progress, and refuses bad options and files in words', () => {
  const demo = readFileSync(path.join(repo, 'examples/demo.mid'));
  const seen = [];
  const { samples, played, tracks } = renderSong(engine, demo, {}, (fraction) => seen.push(fraction));
  assert.ok(samples.length > 0 && played > 0 && tracks >= 1);
  assert.ok(seen.length > 10, 'a report at least every tenth of a second of song');
  assert.ok(seen.every((f, i) => f >= 0 && f <= 1 && (i === 0 || f >= seen[i - 1])), 'rising from 0 to 1');
  assert.equal(seen[seen.length - 1], 1);
  const refused = [
    [{ bpm: 15 }, /bpm 15 is outside 16\.\.500/],
    [{ tpb: 33 }, /tpb 33/],
    [{ tail: -1 }, /tail -1/],
    [{ channels: '0-3' }, /channels "0-3": give channels 1 to 16/],
    [{ channels: '' }, /channels "": give channels 1 to 16/],
    [{ release: 128 }, /release 128 is outside 0\.\.127/],
  ];
  for (const [options, message] of refused) assert.throws(() => renderSong(engine, demo, options), message);
  assert.throws(() => renderSong(engine, demo.subarray(0, 30)), /truncated/);
  assert.throws(() => renderSong(engine, new Uint8Array(0)), /empty/);
  // The module's own words, before the bytes are copied into it.
  assert.throws(() => renderSong(engine, new Uint8Array((64 << 20) + 1)), /a MIDI file of 67108865 bytes is outside 0\.\.67108864/);
  // The demo has no notes on channel 16, and says how many it left out.
  assert.throws(() => renderSong(engine, demo, { channels: [16] }), /empty song: no notes on the channels chosen \(193 notes on other channels\)/);
});

test('renderSong takes both ends of each setting\'s range and refuses one step past each', () => {
  const rate = 8000;
  const ends = { bpm: [16, 500], tpb: [1, 32], tail: [0, 600], rate: [8000, 192000] };
  for (const [name, [low, high]] of Object.entries(ends)) {
    for (const value of [low, high]) {
      const { samples } = renderSong(engine, oneNote, { rate, tail: 0, [name]: value });
      assert.ok(samples.length > 0, `${name} ${value} taken`);
    }
    const integer = name === 'tpb' || name === 'rate';
    const past = integer ? [low - 1, high + 1] : [nextDown(low), nextUp(high)];
    for (const value of [...past, NaN]) {
      assert.throws(() => renderSong(engine, oneNote, { rate, [name]: value }), new RegExp(`${name} ${value}`), `${name} ${value}`);
    }
  }
  assert.throws(() => renderSong(engine, oneNote, { tpb: 4.5 }), /tpb 4\.5/, 'a fractional ticks per beat');
});

test('channel lists as the renderer takes them, read by the module\'s parser', () => {
  const rows = [
    [undefined, 0xffff & ~(1 << 9), 'every channel but the drums'],
    ['1-16', 0xffff, 'all of them'],
    ['1-9,11-16', 0xffff & ~(1 << 9), 'a list of ranges'],
    [' 1 - 3 , 16 ', 0b1000000000000111, 'spaces around the items'],
    ['10', 1 << 9, 'one channel'],
    [[1, 3], 0b101, 'numbers'],
  ];
  for (const [text, mask, why] of rows) assert.equal(channelMask(text, engine), mask, why);
  for (const bad of ['0', '17', '3-1', 'drums', '1,,2', '', [], [0], [1.5], 'é']) {
    assert.throws(() => channelMask(bad, engine), /channels ".*": give channels 1 to 16, e\.g\. 1-9,11-16/, JSON.stringify(bad));
  }
});

test('the module refuses out-of-range calls itself, in its own words', () => {
  const demo = readFileSync(path.join(repo, 'examples/demo.mid'));
  const settings = { channels: 0xffff, rate: 44100, bpm: 125, ticksPerBeat: 4, tailSeconds: 1, values: [0, 128, 129, 32, 32, 32] };
  const songs = [
    [{ rate: 0 }, /rate 0 is outside 8000\.\.192000/],
    [{ bpm: 0 }, /bpm 0 is outside 16\.\.500/],
    [{ ticksPerBeat: 0 }, /ticks per beat 0 is outside 1\.\.32/],
    [{ values: [0, 128, 129, 0, 32, 32] }, /Shape 0 is outside 1\.\.128/],
    [{ channels: 0 }, /channels 0x0/],
  ];
  for (const [change, message] of songs) {
    assert.throws(() => engine.renderSong(demo, { ...settings, ...change }, () => {}), message);
  }
  assert.throws(() => engine.createSynth(0), /sample rate 0 is outside 8000\.\.768000/);
  const synth = engine.createSynth(44100);
  const calls = [
    [() => synth.controller(-2147483648, 0), /controller -2147483648 is outside 0\.\.127/],
    [() => synth.setParam(0, 129), /Waveform 129 is outside 0\.\.128/],
    [() => synth.noteOn(128, 1), /key 128/],
    // What the module cannot see: a NaN or a fraction would reach it as some integer.
    [() => synth.setParam(0, NaN), /value NaN is not a whole number/],
    [() => synth.noteOn(60.5, 100), /key 60.5 is not a whole number/],
    [() => synth.midi(0x90, 2 ** 32 + 60, 100), /data1 4294967356 is not a whole number/],
    [() => synth.render(0), /frames 0 is outside 1\.\.4096/],
    [() => synth.valueText(6, 0), /parameter index 6/],
    [() => engine.playedPeriod(0, 0, 1, 32), /Lowpass 1 is outside 2\.\.129/],
  ];
  for (const [call, message] of calls) assert.throws(call, message);
  synth.destroy();
  assert.equal(engine.fullScale, 32768, 'the host units\' full scale');
  assert.match(engine.version, /^\d+\.\d+\.\d+$/);
});

test('raw MIDI messages play as the note calls do, decoded by the module', () => {
  const play = (send) => {
    const synth = engine.createSynth(48000);
    send(synth);
    const out = [];
    for (let i = 0; i < 8; ++i) {
      synth.render(128);
      out.push(...synth.output.subarray(0, 128));
    }
    synth.destroy();
    return out;
  };
  const byCalls = play((s) => {
    s.controller(64, 127);
    s.noteOn(69, 100);
    s.noteOff(69);
  });
  const byBytes = play((s) => {
    s.midi(0xb0, 64, 127);
    s.midi(0x90, 69, 100);
    s.midi(0x80, 69, 64);
  });
  assert.ok(byCalls.some((v) => v !== 0), 'the note sounds');
  assert.deepEqual(byBytes, byCalls);
  // A clock tick from a device is taken and changes nothing.
  assert.deepEqual(play((s) => { s.midi(0xf8); s.midi(0x90, 69, 100); }), play((s) => s.noteOn(69, 100)));
  const params = [
    [[0xb0, 70], 0],
    [[0xbf, 75], 5],
    [[0xb0, 64], 6],
    [[0x90, 70], 6],
  ];
  for (const [message, index] of params) assert.equal(engine.midiParam(...message), index, `${message}`);
  assert.throws(() => engine.midiParam(0x40, 70), /status 0x40/);
});

test('the page\'s note and velocity checks take 0 and 127 and refuse one past each', () => {
  for (const value of [0, 127]) assert.equal(checkedMidiData('note', value), value);
  for (const value of [-1, 128, 60.5, NaN, '60', undefined]) {
    assert.throws(() => checkedMidiData('velocity', value), new RegExp(`velocity ${value} is outside 0\\.\\.127`));
  }
});

test('LiveSound keeps the page\'s messages in order until the sound runs, and the latest level', () => {
  const posted = [];
  const node = { context: { sampleRate: 44100 }, port: { onmessage: null, postMessage: (m, transfer) => posted.push([m.type, transfer.length]) } };
  const live = new LiveSound();
  const seen = [];
  live.on('attached', () => seen.push('attached'));
  live.onLevel = (l) => seen.push([l.peakDb, l.reductionDb, l.limitingDb, l.limit]);
  assert.deepEqual([live.running, live.peakDb], [false, null]);
  live.send({ type: 'noteOn' });
  live.send({ type: 'chunk' }, [new ArrayBuffer(4)]);
  assert.deepEqual(posted, [], 'nothing goes before the node is there');
  live.attach(node);
  live.send({ type: 'noteOff' });
  assert.deepEqual(posted, [['noteOn', 0], ['chunk', 1], ['noteOff', 0]]);
  assert.deepEqual([live.running, live.rate], [true, 44100]);
  node.port.onmessage({ data: { type: 'level', peakDb: -3.5, peak: 0.6, compressionDb: 4, limitingDb: 1.5, limit: true } });
  node.port.onmessage({ data: { type: 'unknown' } });
  assert.deepEqual(seen, ['attached', [-3.5, 5.5, 1.5, true]]);
});
