// The page's MIDI input under node with a stand-in for Web MIDI: every message reaches the
// page as the device sent it, and a browser without MIDI, or one that refuses, only says so.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { setUpMidiInput } from '../js/midi_input.js';

// A Web MIDI with the given inputs, or one whose request fails with `refusal`.
function fakeMidi({ inputs = [], refusal = null } = {}) {
  const access = { inputs: new Map(inputs.map((input, i) => [String(i), input])), onstatechange: null };
  return {
    requestMIDIAccess: async () => {
      if (refusal) throw refusal;
      return access;
    },
  };
}

async function withNavigator(navigator, run) {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
  Object.defineProperty(globalThis, 'navigator', { value: navigator, configurable: true });
  try {
    await run();
  } finally {
    if (saved) Object.defineProperty(globalThis, 'navigator', saved);
    else delete globalThis.navigator;
  }
}

test('every message from a device reaches the page as raw bytes, with the device it came from', async () => {
  const input = { id: 'keys', onmidimessage: null };
  const status = { textContent: '' };
  const heard = [];
  await withNavigator(fakeMidi({ inputs: [input] }), async () => {
    await setUpMidiInput(status, { midi: (...bytes) => heard.push(bytes) });
  });
  assert.equal(status.textContent, 'MIDI: 1 device connected');
  const messages = [
    [[0x93, 60, 100], [0x93, 60, 100, 'keys'], 'a note on, on its own channel'],
    [[0x80, 60, 0], [0x80, 60, 0, 'keys'], 'a note off'],
    [[0xb0, 72, 90], [0xb0, 72, 90, 'keys'], 'a sound controller'],
    [[0xc0, 5], [0xc0, 5, 0, 'keys'], 'a program change: its missing byte as 0'],
    [[0xf8], [0xf8, 0, 0, 'keys'], 'a clock tick'],
  ];
  for (const [data, expected, why] of messages) {
    heard.length = 0;
    input.onmidimessage({ data: Uint8Array.from(data) });
    assert.deepEqual(heard, [expected], why);
  }
  heard.length = 0;
  input.onmidimessage({ data: Uint8Array.from([60, 100]) });
  input.onmidimessage({ data: new Uint8Array(0) });
  assert.deepEqual(heard, [], 'bytes without a status byte are dropped');
});

test('without Web MIDI, refused, or without a device, the page says what to do', async () => {
  const cases = [
    [{}, /^This browser offers no MIDI input: play with the mouse/],
    [fakeMidi({ refusal: Object.assign(new Error('no'), { name: 'SecurityError' }) }), /^To play from a MIDI keyboard, allow MIDI access in the browser's site settings\.$/],
    [fakeMidi(), /^MIDI: connect a MIDI keyboard to play from it\.$/],
  ];
  for (const [navigator, words] of cases) {
    const status = { textContent: '' };
    await withNavigator(navigator, () => setUpMidiInput(status, { midi: () => assert.fail('no message') }));
    assert.match(status.textContent, words);
  }
});
