// Web MIDI input, where the browser offers it: every message as the device sent it, for the
// machine's module to decode (notes, the pedal, the stops, controllers 70 to 75 onto the six
// parameters). A denied or missing Web MIDI only says so; everything else goes on working.

const kFirstStatus = 0x80; // a message starts with its status byte, 0x80..0xFF

// `play.midi(status, data1, data2)` receives each message, 0 for the data bytes it lacks.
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
  if (data.length === 0 || data[0] < kFirstStatus) return;
  play.midi(data[0], data[1] ?? 0, data[2] ?? 0);
}
