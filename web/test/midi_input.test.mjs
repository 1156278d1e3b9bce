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

test('every message from a device reaches the page as raw bytes', async () => {
  const input = { onmidimessage: null };
  const status = { textContent: '' };
  const heard = [];
  await withNavigator(fakeMidi({ inputs: [input] }), async () => {
    await setUpMidiInput(status, { midi: (...bytes) => heard.push(bytes) });
  });
  assert.equal(status.textContent, 'MIDI input: 1 device');
  const messages = [
    [[0x93, 60, 100], [0x93, 60, 100], 'a note on, on its own channel'],
    [[0x80, 60, 0], [0x80, 60, 0], 'a note off'],
    [[0xb0, 72, 90], [0xb0, 72, 90], 'a sound controller'],
    [[0xc0, 5], [0xc0, 5, 0], 'a program change: its missing byte as 0'],
    [[0xf8], [0xf8, 0, 0], 'a clock tick'],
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

test('without Web MIDI, or refused, the page says so', async () => {
  const cases = [
    [{}, /not offered by this browser/],
    [fakeMidi({ refusal: Object.assign(new Error('no'), { name: 'SecurityError' }) }), /not allowed \(SecurityError\)/],
    [fakeMidi(), /no device/],
  ];
  for (const [navigator, words] of cases) {
    const status = { textContent: '' };
    await withNavigator(navigator, () => setUpMidiInput(status, { midi: () => assert.fail('no message') }));
    assert.match(status.textContent, words);
  }
});
