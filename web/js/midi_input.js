// Web MIDI input, where the browser offers it: every message as the device sent it, for the
// machine's module to decode (notes, the pedal, the stops, controllers 70 to 75 onto the six
// parameters). A denied or missing Web MIDI only says so; everything else goes on working.

const kFirstStatus = 0x80; // a message starts with its status byte, 0x80..0xFF
export const kSustain = 64; // the pedal's controller: 127 holds the notes, 0 lets them go

// `play.midi(status, data1, data2, device)` receives each message, 0 for the data bytes it
// lacks, `device` the id of the input it came from.
// `picker` (optional): { box, select, chosen, onChoose(id) }, the choice of one input shown when
// there are several (`chosen` the id to start with); with one input, or none chosen, every input
// plays.
export async function setUpMidiInput(status, play, picker) {
  if (typeof navigator.requestMIDIAccess !== 'function') {
    status.textContent = 'This browser offers no MIDI input: play with the mouse, a finger or the computer keys.';
    return;
  }
  let access;
  try {
    access = await navigator.requestMIDIAccess({ sysex: false });
  } catch (error) {
    status.textContent = "To play from a MIDI keyboard, allow MIDI access in the browser's site settings.";
    return;
  }
  const listen = () => {
    const inputs = [...access.inputs.values()];
    const chosen = picker && inputs.length > 1 ? choose(picker, inputs) : '';
    if (picker && inputs.length <= 1) picker.box.hidden = true;
    for (const input of inputs) {
      input.onmidimessage = chosen === '' || input.id === chosen ? (event) => receive(event.data, play, input.id) : null;
    }
    const count = inputs.length;
    status.textContent =
      count > 0 ? `MIDI: ${count} device${count === 1 ? '' : 's'} connected` : 'MIDI: connect a MIDI keyboard to play from it.';
  };
  access.onstatechange = listen;
  picker?.select.addEventListener('change', () => {
    picker.chosen = picker.select.value;
    picker.onChoose?.(picker.chosen);
    listen();
  });
  listen();
}

// The picker filled with `inputs` ("every device" first); the id chosen, '' for every one.
function choose(picker, inputs) {
  const { box, select } = picker;
  select.textContent = '';
  select.append(new Option('every device', ''));
  for (const input of inputs) select.append(new Option(input.name || input.id, input.id));
  const known = inputs.some((input) => input.id === picker.chosen);
  select.value = known ? picker.chosen : '';
  box.hidden = false;
  return select.value;
}

function receive(data, play, device) {
  if (data.length === 0 || data[0] < kFirstStatus) return;
  play.midi(data[0], data[1] ?? 0, data[2] ?? 0, device);
}
