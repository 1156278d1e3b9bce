// Playing by hand: an on-screen keyboard (mouse, pen and touch through pointer events) and the
// computer keyboard in the two-row layout music programs use, with an octave up and down.

// Physical keys (KeyboardEvent.code), so other layouts play the same positions: the lower row
// from C of the current octave, the upper row from C an octave up.
const kLowerRow = ['KeyZ', 'KeyS', 'KeyX', 'KeyD', 'KeyC', 'KeyV', 'KeyG', 'KeyB', 'KeyH', 'KeyN', 'KeyJ', 'KeyM'];
const kUpperRow = ['KeyQ', 'Digit2', 'KeyW', 'Digit3', 'KeyE', 'KeyR', 'Digit5', 'KeyT', 'Digit6', 'KeyY',
  'Digit7', 'KeyU', 'KeyI', 'Digit9', 'KeyO', 'Digit0', 'KeyP'];
const kOctaveDown = 'Minus';
const kOctaveUp = 'Equal';
const kBlackSemitones = new Set([1, 3, 6, 8, 10]);
const kWhiteKeyWidth = 34; // pixels
const kBlackKeyWidth = 22;
const kLowestOctave = 0; // MIDI note 0 is C of octave 0 in the machine's numbering
const kHighestOctave = 8;
export const kKeyboardVelocity = 100;

function noteName(note) {
  const names = ['C', 'C♯', 'D', 'D♯', 'E', 'F', 'F♯', 'G', 'G♯', 'A', 'A♯', 'B'];
  return `${names[note % 12]}${Math.floor(note / 12)}`;
}

// `play.noteOn(note)` / `play.noteOff(note)` receive MIDI note numbers; `onStart()` runs before
// the first note of a gesture, so the sound can start. Returns a small handle.
export function setUpKeyboard(container, octaveLabel, buttons, play) {
  let octave = 4; // the lower row starts at C4, MIDI 48
  const held = new Map(); // key code or pointer id -> MIDI note
  const keys = new Map(); // MIDI note -> element

  const firstNote = () => octave * 12;
  const span = 25; // two octaves and the C above

  function build() {
    container.textContent = '';
    keys.clear();
    let x = 0;
    for (let i = 0; i < span; ++i) {
      const note = firstNote() + i;
      const black = kBlackSemitones.has(note % 12);
      const key = document.createElement('div');
      key.className = `key ${black ? 'black' : 'white'}`;
      key.dataset.note = String(note);
      key.title = noteName(note);
      if (black) {
        key.style.left = `${x - kBlackKeyWidth / 2}px`;
        key.style.width = `${kBlackKeyWidth}px`;
      } else {
        key.style.left = `${x}px`;
        key.style.width = `${kWhiteKeyWidth}px`;
        x += kWhiteKeyWidth;
      }
      container.appendChild(key);
      keys.set(note, key);
    }
    container.style.width = `${x}px`;
    octaveLabel.textContent = `from ${noteName(firstNote())}`;
  }

  function press(id, note) {
    if (held.has(id)) return;
    play.onStart();
    held.set(id, note);
    keys.get(note)?.classList.add('down');
    play.noteOn(note);
  }

  function release(id) {
    const note = held.get(id);
    if (note === undefined) return;
    held.delete(id);
    if (![...held.values()].includes(note)) keys.get(note)?.classList.remove('down');
    play.noteOff(note);
  }

  function shift(by) {
    octave = Math.min(kHighestOctave, Math.max(kLowestOctave, octave + by));
    build();
  }

  container.addEventListener('pointerdown', (event) => {
    const note = Number(event.target.dataset?.note);
    if (!Number.isInteger(note)) return;
    event.preventDefault();
    container.setPointerCapture?.(event.pointerId);
    press(`pointer${event.pointerId}`, note);
  });
  // A finger or mouse sliding onto another key plays that one instead.
  container.addEventListener('pointermove', (event) => {
    const id = `pointer${event.pointerId}`;
    if (!held.has(id)) return;
    const under = document.elementFromPoint(event.clientX, event.clientY);
    const note = Number(under?.dataset?.note);
    if (Number.isInteger(note) && note !== held.get(id)) {
      release(id);
      press(id, note);
    }
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    container.addEventListener(type, (event) => release(`pointer${event.pointerId}`));
  }

  window.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey || event.target.closest?.('select, input:not([type=range])')) return;
    if (event.code === kOctaveDown || event.code === kOctaveUp) {
      shift(event.code === kOctaveUp ? 1 : -1);
      event.preventDefault();
      return;
    }
    let index = kLowerRow.indexOf(event.code);
    if (index < 0 && kUpperRow.indexOf(event.code) >= 0) index = 12 + kUpperRow.indexOf(event.code);
    if (index < 0) return;
    event.preventDefault();
    if (!event.repeat) press(event.code, firstNote() + index);
  });
  window.addEventListener('keyup', (event) => release(event.code));
  // Keys let go while the page is hidden would otherwise hang on.
  window.addEventListener('blur', () => [...held.keys()].forEach(release));

  buttons.down.addEventListener('click', () => shift(-1));
  buttons.up.addEventListener('click', () => shift(1));
  build();
}
