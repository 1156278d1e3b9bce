// Web MIDI input, where the browser offers it: notes with their velocities, the sound
// controllers 70 to 75 onto the six parameters (as the renderer maps them), the sustain pedal,
// all notes off and all sound off. A denied or missing Web MIDI only says so; everything else
// goes on working.

const kNoteOff = 0x80;
const kNoteOn = 0x90;
const kController = 0xb0;
const kFirstSoundController = 70; // 70..75: Waveform .. Release
export const kSustain = 64; // 127 holds the notes, 0 lets them go
const kAllSoundOff = 120;
const kAllNotesOff = 123;

// `play`: noteOn(note, velocity), noteOff(note), param(index, value0to127) for 70..75, and
// controller(number, value) for the pedal and the notes-off controllers. `picker` (optional):
// { box, select, chosen, onChoose(id) }, the choice of one input shown when there are several
// (`chosen` the id to start with); with one input, or none chosen, every input plays.
export async function setUpMidiInput(status, play, picker) {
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
    const inputs = [...access.inputs.values()];
    const chosen = picker && inputs.length > 1 ? choose(picker, inputs) : '';
    if (picker && inputs.length <= 1) picker.box.hidden = true;
    for (const input of inputs) {
      input.onmidimessage = chosen === '' || input.id === chosen ? (event) => receive(event.data, play) : null;
    }
    const count = inputs.length;
    status.textContent = count > 0 ? `MIDI input: ${count} device${count === 1 ? '' : 's'}` : 'MIDI input: no device';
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

function receive(data, play) {
  if (data.length < 3) return;
  const kind = data[0] & 0xf0;
  if (kind === kNoteOn && data[2] > 0) play.noteOn(data[1], data[2]);
  else if (kind === kNoteOff || kind === kNoteOn) play.noteOff(data[1]);
  else if (kind === kController) {
    const index = data[1] - kFirstSoundController;
    if (index >= 0 && index < 6) play.param(index, data[2]);
    else if (data[1] === kSustain || data[1] === kAllNotesOff || data[1] === kAllSoundOff) play.controller(data[1], data[2]);
  }
}
