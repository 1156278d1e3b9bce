// MIDI learn under node: the next controller moved on a device becomes a control's, on that
// device and channel only; one controller moves one control; channel modes are never learned;
// mappings can be forgotten, and kept ones that are not mappings are dropped.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { MidiLearn, validMapping } from '../js/midi_learn.js';

const kCc = 0xb0;

test('the next controller moved while learning becomes the control’s', () => {
  const changes = [];
  const learn = new MidiLearn([], () => changes.push(learn.learning));
  learn.start(3);
  assert.equal(learn.receive('a', 0x90, 60), -1, 'a note is not a controller');
  assert.equal(learn.receive('a', kCc | 1, 120), -1, 'all sound off is a channel mode');
  assert.equal(learn.receive('a', kCc | 1, 127), -1);
  assert.equal(learn.learning, 3, 'still learning');
  assert.equal(learn.receive('a', kCc | 1, 119), 3, 'the highest controller that can be learned');
  assert.equal(learn.learning, -1);
  assert.deepEqual(learn.mappings, [{ device: 'a', channel: 1, controller: 119, param: 3 }]);
  assert.deepEqual(changes, [3, -1]);
  const rows = [
    // [device, status, controller, control moved]
    ['a', kCc | 1, 119, 3],
    ['b', kCc | 1, 119, -1], // another device
    ['a', kCc | 2, 119, -1], // another channel
    ['a', kCc | 1, 118, -1], // another controller
    ['a', 0x90 | 1, 119, -1], // a note of the same number
  ];
  for (const [device, status, data1, moved] of rows) assert.equal(learn.receive(device, status, data1), moved, `${device} ${status} ${data1}`);
});

test('learning again moves a controller to the new control, and a control to its new controller', () => {
  const learn = new MidiLearn([]);
  learn.start(0);
  learn.receive('a', kCc, 10);
  learn.start(1);
  learn.receive('a', kCc, 10);
  assert.deepEqual(learn.mappings, [{ device: 'a', channel: 0, controller: 10, param: 1 }], 'CC 10 now moves control 1 alone');
  learn.start(1);
  learn.receive('a', kCc, 11);
  assert.deepEqual(learn.mappings, [{ device: 'a', channel: 0, controller: 11, param: 1 }], 'control 1 has one controller');
  assert.equal(learn.receive('a', kCc, 10), -1);
});

test('forgetting one control, or all of them; cancelling learns nothing', () => {
  const kept = [
    { device: 'a', channel: 0, controller: 74, param: 2 },
    { device: 'a', channel: 0, controller: 20, param: 4 },
  ];
  const learn = new MidiLearn(kept);
  assert.equal(learn.receive('a', kCc, 74), 2, 'a kept mapping works at once');
  learn.forget(2);
  assert.equal(learn.receive('a', kCc, 74), -1);
  assert.equal(kept.length, 1, 'the kept list is the one changed');
  learn.start(5);
  learn.cancel();
  assert.equal(learn.receive('a', kCc, 30), -1);
  learn.forgetAll();
  assert.deepEqual(kept, []);
});

test('a kept mapping must be whole and in range to count', () => {
  const good = { device: 'a', channel: 15, controller: 0, param: 5 };
  const rows = [
    [good, true],
    [{ ...good, channel: 16 }, false],
    [{ ...good, channel: -1 }, false],
    [{ ...good, controller: 119 }, true],
    [{ ...good, controller: 120 }, false],
    [{ ...good, param: 6 }, false],
    [{ ...good, param: 1.5 }, false],
    [{ ...good, device: 3 }, false],
    [null, false],
  ];
  for (const [m, ok] of rows) assert.equal(validMapping(m, 6), ok, JSON.stringify(m));
});
