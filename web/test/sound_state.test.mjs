// The page's sound under node: values held in their ranges, Undo and Redo of the last changes
// (a drag or a held key one step), the modified mark against the chosen preset, and Reset.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Sound, kUndoSteps } from '../js/sound_state.js';

const params = [
  { index: 0, name: 'Waveform', min: 0, max: 128, default: 0 },
  { index: 1, name: 'Lowpass', min: 2, max: 129, default: 129 },
];

// A sound with a clock the test moves, and what it heard.
function fixture(values) {
  const heard = { changes: [], states: 0 };
  const clock = { now: 0 };
  const sound = new Sound(params, values, {
    onChange: (i, v) => heard.changes.push([i, v]),
    onState: () => ++heard.states,
    now: () => clock.now,
  });
  return { sound, heard, clock };
}

test('values are held in their ranges and rounded', () => {
  const { sound, heard } = fixture([200, 'x']);
  assert.deepEqual(sound.values, [128, 129], 'kept values out of range or unreadable');
  const rows = [
    // [index, asked, taken]
    [0, -1, 0],
    [0, 0, 0],
    [0, 128, 128],
    [0, 129, 128],
    [1, 1, 2],
    [1, 2, 2],
    [1, 130, 129],
    [1, 40.6, 41],
  ];
  for (const [index, asked, taken] of rows) assert.equal(sound.set(index, asked), taken, `${index} ← ${asked}`);
  assert.deepEqual(heard.changes.at(-1), [1, 41]);
});

test('undo and redo walk back and forth; a new change clears what redo had', () => {
  const { sound, clock } = fixture();
  for (const v of [10, 20, 30]) {
    clock.now += 5000;
    sound.set(0, v);
  }
  sound.undo();
  sound.undo();
  assert.deepEqual(sound.values, [10, 129]);
  sound.redo();
  assert.deepEqual(sound.values, [20, 129]);
  sound.set(1, 50);
  assert.equal(sound.canRedo(), false, 'redo forgets once the sound moves elsewhere');
  sound.undo();
  sound.undo();
  sound.undo();
  assert.deepEqual(sound.values, [0, 129], 'back to the start');
  assert.equal(sound.canUndo(), false);
  sound.undo(); // nothing left: nothing moves
  assert.deepEqual(sound.values, [0, 129]);
});

test('a drag, or a held key, is one step of undo; steps of another control are not merged', () => {
  const { sound, clock } = fixture();
  sound.begin('drag');
  for (let v = 1; v <= 40; ++v) {
    clock.now += 100; // a slow drag: 4 s in all
    sound.set(0, v, 'drag');
  }
  sound.end();
  for (let v = 41; v <= 45; ++v) {
    clock.now += 50; // a held arrow key repeats fast
    sound.set(0, v, 'key-0');
  }
  clock.now += 50;
  sound.set(1, 100, 'key-1');
  sound.undo();
  assert.deepEqual(sound.values, [45, 129], 'the other control');
  sound.undo();
  assert.deepEqual(sound.values, [40, 129], 'the held key');
  sound.undo();
  assert.deepEqual(sound.values, [0, 129], 'the whole drag');
});

test('steps of one key apart in time are steps of their own', () => {
  const { sound, clock } = fixture();
  sound.set(0, 1, 'key-0');
  clock.now += 5000;
  sound.set(0, 2, 'key-0');
  sound.undo();
  assert.deepEqual(sound.values, [1, 129]);
});

test(`undo keeps the last ${kUndoSteps} changes`, () => {
  const { sound, clock } = fixture();
  for (let v = 1; v <= kUndoSteps + 5; ++v) {
    clock.now += 5000;
    sound.set(0, v);
  }
  let steps = 0;
  while (sound.canUndo()) {
    sound.undo();
    ++steps;
  }
  assert.equal(steps, kUndoSteps);
  assert.deepEqual(sound.values, [5, 129], 'the oldest changes went first');
});

test('the modified mark follows the chosen preset; Reset returns to it, or to the defaults', () => {
  const { sound } = fixture();
  assert.equal(sound.modified(), false, 'no preset: nothing to be modified from');
  sound.set(0, 7);
  sound.reset();
  assert.deepEqual(sound.values, [0, 129], 'the defaults where none is chosen');
  const bells = { kind: 'factory', name: 'Bells', values: [9, 40] };
  sound.setAll(bells.values, bells);
  assert.equal(sound.modified(), false);
  sound.set(1, 41);
  assert.equal(sound.modified(), true, 'a control moved');
  sound.set(1, 40);
  assert.equal(sound.modified(), false, 'and moved back');
  sound.set(0, 100);
  sound.reset();
  assert.deepEqual(sound.values, [9, 40]);
  sound.undo();
  assert.deepEqual(sound.values, [100, 40], 'Reset is a step of undo too');
});
