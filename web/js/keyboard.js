// Playing by hand: an on-screen keyboard (mouse, pen, touch and the Tab and arrow keys) and the
// computer keyboard in the two-row layout music programs use, with an octave up and down.
import { kMidiDataMax } from './engine.js';

// Physical keys (KeyboardEvent.code), so other layouts play the same positions: the lower row
// from C of the current octave, the upper row from C an octave up.
const kLowerRow = ['KeyZ', 'KeyS', 'KeyX', 'KeyD', 'KeyC', 'KeyV', 'KeyG', 'KeyB', 'KeyH', 'KeyN', 'KeyJ', 'KeyM'];
const kUpperRow = ['KeyQ', 'Digit2', 'KeyW', 'Digit3', 'KeyE', 'KeyR', 'Digit5', 'KeyT', 'Digit6', 'KeyY',
  'Digit7', 'KeyU', 'KeyI', 'Digit9', 'KeyO', 'Digit0', 'KeyP'];
const kOctaveDown = 'Minus';
const kOctaveUp = 'Equal';
const kSustainKey = 'Space';
const kSemitones = 12;
const kBlackSemitones = new Set([1, 3, 6, 8, 10]);
const kSemitoneNames = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];
const kMidiOctaveOffset = 1; // MIDI 60 is C4: the octave of note 0 counts as -1
export const kLowestNote = 0; // the machine plays MIDI 0 ..
export const kHighestNote = 119; // .. 119 (B9 of its own notes); 120 and above are silent
export const kDefaultFirstNote = 48; // the lower row starts at C3
// Three, two or one octave and the C above: the widest whose white keys keep kMinWhiteWidth.
const kSpans = [37, 25, 13];
const kMinWhiteWidth = 44; // pixels: below this a fingertip hits two keys
const kBlackWidth = 0.62; // of a white key
export const kKeyboardVelocity = 100;
const kSoftestStrike = 24; // velocity at the far end of a key; the near end plays 127

// MIDI 60 = C4, as the renderer's log names notes.
export function noteName(note) {
  return `${kSemitoneNames[note % kSemitones]}${Math.floor(note / kSemitones) - kMidiOctaveOffset}`;
}

// What a key shows for its computer key: "Z", "2", "−" for none.
function keyLabel(code) {
  return code ? code.replace(/^Key|^Digit/, '') : '';
}

// The velocity of a strike `fraction` (0 far end .. 1 near end) down a key.
export function struckVelocity(fraction) {
  const f = Math.min(1, Math.max(0, fraction));
  return Math.round(kSoftestStrike + (kMidiDataMax - kSoftestStrike) * f);
}

// `play`: noteOn(note, velocity) / noteOff(note) with MIDI note numbers, velocity() for the
// computer keys, toggleSustain() for the space bar, onStart() before the first note of a gesture
// (so the sound can start), onOctave(firstNote) when the octave moves. `octaveLabel` names the
// lowest key, `buttons` are the octave down and up; `firstNote` the lowest key to start from.
export function setUpKeyboard(container, octaveLabel, buttons, play, firstNote = kDefaultFirstNote) {
  let first = firstNote - (firstNote % kSemitones);
  let span = kSpans[0];
  let focused = 0; // index of the key that takes Tab focus
  const held = new Map(); // key code or pointer id -> MIDI note
  const keys = new Map(); // MIDI note -> element

  // The last octave shown ends at the machine's top note.
  const lastFirst = () => kHighestNote - (kHighestNote % kSemitones) - (Math.floor((span - 1) / kSemitones) - 1) * kSemitones;
  const codeFor = (note) => {
    const i = note - first;
    return i < kSemitones ? kLowerRow[i] : kUpperRow[i - kSemitones];
  };

  function build() {
    const hadFocus = container.contains(document.activeElement);
    container.textContent = '';
    keys.clear();
    const last = Math.min(first + span - 1, kHighestNote);
    let whites = 0;
    for (let note = first; note <= last; ++note) if (!kBlackSemitones.has(note % kSemitones)) ++whites;
    const width = 100 / whites;
    let x = 0;
    for (let note = first; note <= last; ++note) {
      const black = kBlackSemitones.has(note % kSemitones);
      const key = document.createElement('div');
      key.className = `key ${black ? 'black' : 'white'}`;
      key.dataset.note = String(note);
      key.setAttribute('role', 'button');
      const code = codeFor(note);
      key.tabIndex = -1;
      // The name a screen reader says starts with what the key shows ("C3 Z"); where the
      // computer keys are hidden (a touch screen) it is the note's name alone.
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = noteName(note);
      key.append(name);
      if (code) {
        const letter = document.createElement('span');
        letter.className = 'letter';
        const what = document.createElement('span');
        what.className = 'visually-hidden';
        what.textContent = ' (computer key)';
        letter.append(keyLabel(code), what);
        key.append(' ', letter);
      }
      if (black) {
        key.style.left = `${x - (width * kBlackWidth) / 2}%`;
        key.style.width = `${width * kBlackWidth}%`;
      } else {
        key.style.left = `${x}%`;
        key.style.width = `${width}%`;
        x += width;
      }
      if (held.size > 0 && [...held.values()].includes(note)) key.classList.add('down');
      container.appendChild(key);
      keys.set(note, key);
    }
    focused = Math.min(focused, keys.size - 1);
    const focusKey = [...keys.values()][focused];
    focusKey.tabIndex = 0;
    if (hadFocus) focusKey.focus();
    octaveLabel.textContent = `from ${noteName(first)}`;
    container.setAttribute('aria-label', `Keyboard, ${noteName(first)} to ${noteName(last)}`);
    buttons.down.disabled = first <= kLowestNote;
    buttons.up.disabled = first >= lastFirst();
  }

  function press(id, note, velocity) {
    if (held.has(id) || note > kHighestNote) return;
    play.onStart();
    held.set(id, note);
    keys.get(note)?.classList.add('down');
    play.noteOn(note, velocity);
  }

  function release(id) {
    const note = held.get(id);
    if (note === undefined) return;
    held.delete(id);
    if (![...held.values()].includes(note)) keys.get(note)?.classList.remove('down');
    play.noteOff(note);
  }

  function setFirst(note) {
    first = Math.min(lastFirst(), Math.max(kLowestNote, note - (note % kSemitones)));
    build();
    play.onOctave?.(first);
  }

  const whitesIn = (keys) => Math.ceil((keys * 7) / kSemitones);
  // The widest keyboard whose white keys stay kMinWhiteWidth wide.
  function fit() {
    const wanted = kSpans.find((n) => container.clientWidth >= whitesIn(n) * kMinWhiteWidth) ?? kSpans[kSpans.length - 1];
    if (wanted === span && keys.size > 0) return;
    span = wanted;
    setFirst(first);
  }

  const noteUnder = (event) => {
    const key = event.target.closest?.('.key');
    return key ? Number(key.dataset.note) : NaN;
  };
  const strikeOf = (event, note) => {
    const box = keys.get(note).getBoundingClientRect();
    return struckVelocity((event.clientY - box.top) / box.height);
  };
  container.addEventListener('pointerdown', (event) => {
    const note = noteUnder(event);
    if (!Number.isInteger(note)) return;
    event.preventDefault();
    container.setPointerCapture?.(event.pointerId);
    press(`pointer${event.pointerId}`, note, strikeOf(event, note));
  });
  // A finger or mouse sliding onto another key plays that one instead.
  container.addEventListener('pointermove', (event) => {
    const id = `pointer${event.pointerId}`;
    if (!held.has(id)) return;
    const under = document.elementFromPoint(event.clientX, event.clientY)?.closest?.('.key');
    const note = Number(under?.dataset?.note);
    if (Number.isInteger(note) && note !== held.get(id)) {
      release(id);
      press(id, note, strikeOf(event, note));
    }
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    container.addEventListener(type, (event) => release(`pointer${event.pointerId}`));
  }

  // The focused key: the arrows move along the keys, Enter or Space plays it while held.
  container.addEventListener('keydown', (event) => {
    const list = [...keys.values()];
    const at = list.indexOf(event.target);
    if (at < 0) return;
    const move = { ArrowLeft: -1, ArrowRight: 1, Home: -at, End: list.length - 1 - at }[event.key];
    if (move !== undefined) {
      event.preventDefault();
      event.stopPropagation();
      list[focused].tabIndex = -1;
      focused = Math.min(list.length - 1, Math.max(0, at + move));
      list[focused].tabIndex = 0;
      list[focused].focus();
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      event.stopPropagation();
      if (!event.repeat) press('focused', Number(event.target.dataset.note), play.velocity());
    }
  });
  container.addEventListener('keyup', (event) => {
    if (event.key === 'Enter' || event.key === ' ') release('focused');
  });
  container.addEventListener('focusout', () => release('focused'));

  const typing = (target) => target.closest?.('select, input:not([type=range]), textarea');
  window.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey || typing(event.target)) return;
    if (event.code === kOctaveDown || event.code === kOctaveUp) {
      setFirst(first + (event.code === kOctaveUp ? kSemitones : -kSemitones));
      event.preventDefault();
      return;
    }
    // Space is the sustain pedal, except where it presses a button or a control.
    if (event.code === kSustainKey) {
      if (event.target.closest?.('button, a, input, select, .key, label')) return;
      event.preventDefault();
      if (!event.repeat) play.toggleSustain();
      return;
    }
    let index = kLowerRow.indexOf(event.code);
    if (index < 0 && kUpperRow.indexOf(event.code) >= 0) index = kSemitones + kUpperRow.indexOf(event.code);
    if (index < 0) return;
    event.preventDefault();
    if (!event.repeat) press(event.code, first + index, play.velocity());
  });
  window.addEventListener('keyup', (event) => release(event.code));
  // Keys let go while the page is hidden would otherwise hang on.
  window.addEventListener('blur', () => [...held.keys()].forEach(release));

  buttons.down.addEventListener('click', () => setFirst(first - kSemitones));
  buttons.up.addEventListener('click', () => setFirst(first + kSemitones));
  new ResizeObserver(fit).observe(container);
  fit();
}
