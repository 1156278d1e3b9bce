// Web MIDI input, where the browser offers it: every message goes to the module as its raw
// bytes, and the module's note player decodes it as every front end does (docs/midi.md). A
// denied or missing Web MIDI only says so; everything else goes on working.

const kController = 0xb0;
const kFirstSoundController = 70; // 70..75: Waveform .. Release
const kSoundControllers = 6;

// `play`: midi(status, data1, data2) for every message, and param(index, value0to127) where a
// sound controller moves a parameter, so that its slider follows.
export async function setUpMidiInput(status, play) {
  if (typeof navigator.requestMIDIAccess !== 'function') {
    status.textContent = 'MIDI input: not offered by this browser';
    return;
  }
  let access;
  try {
    access = await navigator.requestMIDIAccess({ sysex: false });
  } catch (error) {
    status.textContent = `MIDI input: not allowed (${error.name})`;
    return;
  }
  const listen = () => {
    let count = 0;
    for (const input of access.inputs.values()) {
      input.onmidimessage = (event) => receive(event.data, play);
      ++count;
    }
    status.textContent = count > 0 ? `MIDI input: ${count} device${count === 1 ? '' : 's'}` : 'MIDI input: no device';
  };
  access.onstatechange = listen;
  listen();
}

function receive(data, play) {
  if (data.length < 1) return;
  play.midi(data[0], data[1] ?? 0, data[2] ?? 0);
  const index = data[1] - kFirstSoundController;
  if ((data[0] & 0xf0) === kController && index >= 0 && index < kSoundControllers && data[2] < 0x80) {
    play.param(index, data[2]);
  }
}
