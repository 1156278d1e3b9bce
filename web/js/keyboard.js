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

// One key of the keyboard: its name, and its computer key where it has one. The name a screen
// reader says starts with what the key shows ("C3 Z"); where the computer keys are hidden (a
// touch screen) it is the note's name alone.
function keyElement(note, code) {
  const black = kBlackSemitones.has(note % kSemitones);
  const key = document.createElement('div');
  key.className = `key ${black ? 'black' : 'white'}`;
  key.dataset.note = String(note);
  key.setAttribute('role', 'button');
  key.tabIndex = -1;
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
  return key;
}

const kWhitesPerOctave = 7;
const whitesIn = (keys) => Math.ceil((keys * kWhitesPerOctave) / kSemitones);

// The on-screen keyboard's state: the octave shown, how many keys, the notes held (by key code
// or pointer) and the key that takes Tab focus. `play` as setUpKeyboard takes it.
class Keyboard {
  constructor(container, octaveLabel, buttons, play, firstNote) {
    Object.assign(this, { container, octaveLabel, buttons, play });
    this.first = firstNote - (firstNote % kSemitones);
    this.span = kSpans[0];
    this.focused = 0;
    this.held = new Map(); // key code or pointer id -> MIDI note
    this.keys = new Map(); // MIDI note -> element
  }

  // The last octave shown ends at the machine's top note.
  lastFirst() {
    return kHighestNote - (kHighestNote % kSemitones) - (Math.floor((this.span - 1) / kSemitones) - 1) * kSemitones;
  }

  // The computer key of `note` in the octave shown, or undefined.
  codeFor(note) {
    const i = note - this.first;
    return i < kSemitones ? kLowerRow[i] : kUpperRow[i - kSemitones];
  }

  // The keys of the octaves shown, laid out by white keys; held notes stay lit.
  build() {
    const { container, keys, first } = this;
    const hadFocus = container.contains(document.activeElement);
    container.textContent = '';
    keys.clear();
    const last = Math.min(first + this.span - 1, kHighestNote);
    let whites = 0;
    for (let note = first; note <= last; ++note) if (!kBlackSemitones.has(note % kSemitones)) ++whites;
    const width = 100 / whites;
    let x = 0;
    const down = new Set(this.held.values());
    for (let note = first; note <= last; ++note) {
      const key = keyElement(note, this.codeFor(note));
      if (key.classList.contains('black')) {
        key.style.left = `${x - (width * kBlackWidth) / 2}%`;
        key.style.width = `${width * kBlackWidth}%`;
      } else {
        key.style.left = `${x}%`;
        key.style.width = `${width}%`;
        x += width;
      }
      if (down.has(note)) key.classList.add('down');
      container.appendChild(key);
      keys.set(note, key);
    }
    this.focused = Math.min(this.focused, keys.size - 1);
    const focusKey = [...keys.values()][this.focused];
    focusKey.tabIndex = 0;
    if (hadFocus) focusKey.focus();
    this.octaveLabel.textContent = `from ${noteName(first)}`;
    container.setAttribute('aria-label', `Keyboard, ${noteName(first)} to ${noteName(last)}`);
    this.buttons.down.disabled = first <= kLowestNote;
    this.buttons.up.disabled = first >= this.lastFirst();
  }

  press(id, note, velocity) {
    if (this.held.has(id) || note > kHighestNote) return;
    this.play.onStart();
    this.held.set(id, note);
    this.keys.get(note)?.classList.add('down');
    this.play.noteOn(note, velocity);
  }

  release(id) {
    const note = this.held.get(id);
    if (note === undefined) return;
    this.held.delete(id);
    if (![...this.held.values()].includes(note)) this.keys.get(note)?.classList.remove('down');
    this.play.noteOff(note);
  }

  releaseAll() {
    [...this.held.keys()].forEach((id) => this.release(id));
  }

  setFirst(note) {
    this.first = Math.min(this.lastFirst(), Math.max(kLowestNote, note - (note % kSemitones)));
    this.build();
    this.play.onOctave?.(this.first);
  }

  // The widest keyboard whose white keys stay kMinWhiteWidth wide.
  fit() {
    const width = this.container.clientWidth;
    const wanted = kSpans.find((n) => width >= whitesIn(n) * kMinWhiteWidth) ?? kSpans[kSpans.length - 1];
    if (wanted === this.span && this.keys.size > 0) return;
    this.span = wanted;
    this.setFirst(this.first);
  }

  // Tab focus moves to the key `at` (an index into the keys shown).
  focusKey(at) {
    const list = [...this.keys.values()];
    list[this.focused].tabIndex = -1;
    this.focused = Math.min(list.length - 1, Math.max(0, at));
    list[this.focused].tabIndex = 0;
    list[this.focused].focus();
  }
}

// Mouse, pen and finger: a key plays where it is struck (louder near its end), and a pointer
// sliding onto another key plays that one instead.
function listenToPointers(k) {
  const { container } = k;
  const noteUnder = (event) => {
    const key = event.target.closest?.('.key');
    return key ? Number(key.dataset.note) : NaN;
  };
  const strikeOf = (event, note) => {
    const box = k.keys.get(note).getBoundingClientRect();
    return struckVelocity((event.clientY - box.top) / box.height);
  };
  container.addEventListener('pointerdown', (event) => {
    const note = noteUnder(event);
    if (!Number.isInteger(note)) return;
    event.preventDefault();
    container.setPointerCapture?.(event.pointerId);
    k.press(`pointer${event.pointerId}`, note, strikeOf(event, note));
  });
  container.addEventListener('pointermove', (event) => {
    const id = `pointer${event.pointerId}`;
    if (!k.held.has(id)) return;
    const under = document.elementFromPoint(event.clientX, event.clientY)?.closest?.('.key');
    const note = Number(under?.dataset?.note);
    if (Number.isInteger(note) && note !== k.held.get(id)) {
      k.release(id);
      k.press(id, note, strikeOf(event, note));
    }
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    container.addEventListener(type, (event) => k.release(`pointer${event.pointerId}`));
  }
}

// The focused key: the arrows, Home and End move along the keys, Enter or Space plays it while held.
function listenToFocusedKey(k) {
  const { container } = k;
  container.addEventListener('keydown', (event) => {
    const list = [...k.keys.values()];
    const at = list.indexOf(event.target);
    if (at < 0) return;
    const move = { ArrowLeft: -1, ArrowRight: 1, Home: -at, End: list.length - 1 - at }[event.key];
    if (move !== undefined) {
      event.preventDefault();
      event.stopPropagation();
      k.focusKey(at + move);
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      event.stopPropagation();
      if (!event.repeat) k.press('focused', Number(event.target.dataset.note), k.play.velocity());
    }
  });
  container.addEventListener('keyup', (event) => {
    if (event.key === 'Enter' || event.key === ' ') k.release('focused');
  });
  container.addEventListener('focusout', () => k.release('focused'));
}

// The computer keyboard anywhere on the page but where text is typed: the two rows play, − and
// = move the octave, the space bar is the pedal.
function listenToComputerKeys(k) {
  const typing = (target) => target.closest?.('select, input:not([type=range]), textarea');
  window.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey || typing(event.target)) return;
    if (event.code === kOctaveDown || event.code === kOctaveUp) {
      k.setFirst(k.first + (event.code === kOctaveUp ? kSemitones : -kSemitones));
      event.preventDefault();
      return;
    }
    // Space is the sustain pedal, except where it presses a button or a control.
    if (event.code === kSustainKey) {
      if (event.target.closest?.('button, a, input, select, .key, label')) return;
      event.preventDefault();
      if (!event.repeat) k.play.toggleSustain();
      return;
    }
    let index = kLowerRow.indexOf(event.code);
    if (index < 0 && kUpperRow.indexOf(event.code) >= 0) index = kSemitones + kUpperRow.indexOf(event.code);
    if (index < 0) return;
    event.preventDefault();
    if (!event.repeat) k.press(event.code, k.first + index, k.play.velocity());
  });
  window.addEventListener('keyup', (event) => k.release(event.code));
  // Keys let go while the page is hidden would otherwise hang on.
  window.addEventListener('blur', () => k.releaseAll());
}

// `play`: noteOn(note, velocity) / noteOff(note) with MIDI note numbers, velocity() for the
// computer keys, toggleSustain() for the space bar, onStart() before the first note of a gesture
// (so the sound can start), onOctave(firstNote) when the octave moves. `octaveLabel` names the
// lowest key, `buttons` are the octave down and up; `firstNote` the lowest key to start from.
export function setUpKeyboard(container, octaveLabel, buttons, play, firstNote = kDefaultFirstNote) {
  const k = new Keyboard(container, octaveLabel, buttons, play, firstNote);
  listenToPointers(k);
  listenToFocusedKey(k);
  listenToComputerKeys(k);
  buttons.down.addEventListener('click', () => k.setFirst(k.first - kSemitones));
  buttons.up.addEventListener('click', () => k.setFirst(k.first + kSemitones));
  new ResizeObserver(() => k.fit()).observe(container);
  k.fit();
}
