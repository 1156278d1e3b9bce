// What is played live, recorded: Record, then Stop, gives two WAV files at the device's rate,
// what was heard (after the volume and the limiter, 16-bit) and the machine's own samples
// (before them, 32-bit float), with the event list that renders those samples again offline.

import { loggedEvents } from './engine.js';
import { pcm16, wavOfChunks } from './wav.js';

// A recording stops by itself at 10 minutes, or sooner where the device's rate would make it
// larger than kMaxRecordBytes: the page holds both files in memory until they are downloaded.
export const kMaxRecordSeconds = 600;
const kMaxRecordBytes = 256 * 1024 * 1024;
const kBytesPerFrame = 2 + 4; // a 16-bit sample heard and a float of the machine's

// The longest recording at `rate`, in frames.
export function recordingLimitFrames(rate) {
  return Math.min(kMaxRecordSeconds * rate, Math.floor(kMaxRecordBytes / kBytesPerFrame));
}

// "0:07", "10:00", "1:02:03".
export function clockText(seconds) {
  const s = Math.floor(seconds);
  const two = (n) => String(n).padStart(2, '0');
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor(s / 60) % 60;
  return hours > 0 ? `${hours}:${two(minutes)}:${two(s % 60)}` : `${minutes}:${two(s % 60)}`;
}

// One recording as its chunks arrive from the worklet: the heard samples kept as 16-bit (the
// file's own rounding, halves to even), the machine's as they came.
export class Recording {
  constructor(rate, maxFrames) {
    this.rate = rate;
    this.maxFrames = maxFrames;
    this.heard = [];
    this.machine = [];
    this.frames = 0;
    this.done = null; // the worklet's 'recordStopped' message, once it has come
  }

  add({ heard, machine, frames }) {
    this.heard.push(pcm16(heard.subarray(0, frames), 0));
    this.machine.push(machine.slice(0, frames));
    this.frames += frames;
  }

  // The worklet's 'recordStopped': why, where the recording began, the settings the machine
  // was made with and its event log (null where it kept none), read into `events`.
  finish(stopped) {
    this.done = stopped;
    this.events = stopped.log ? loggedEvents(stopped.log) : null;
  }

  heardWav() {
    return wavOfChunks(this.heard, this.rate);
  }

  machineWav() {
    return wavOfChunks(this.machine, this.rate);
  }

  // The machine's samples in one array (full scale 1.0).
  machineSamples() {
    const out = new Float32Array(this.frames);
    let at = 0;
    for (const c of this.machine) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }

  // renderNotes' arguments that render machineSamples() again: the events since the machine
  // was made, the settings it was made with (by the parameters' option names, `names`), and the
  // frames before the recording began left out. Null where the worklet kept no event list.
  renderArguments(names) {
    if (!this.events) return null;
    const options = { rate: this.rate, from: this.done.start, frames: this.done.start + this.frames };
    names.forEach((name, i) => (options[name] = this.done.values[i]));
    return { events: this.events, options };
  }

  // What the recorder says once it has stopped.
  stoppedText() {
    const length = clockText(this.frames / this.rate);
    if (this.done.reason === 'full') {
      return `Recording stopped at ${length}: the page keeps at most ${clockText(this.maxFrames / this.rate)} at ${this.rate} Hz. Download it below.`;
    }
    if (this.done.reason === 'lost') {
      return `Recording stopped at ${length}: the page fell behind and could not take the sound in time. What came before is below.`;
    }
    return `Recorded ${length} at ${this.rate} Hz.`;
  }
}

// Names for the downloads: "vornelle-2027-01-03-2215.wav", and "...-machine.wav".
function fileStem(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `vornelle-${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-${two(date.getHours())}${two(date.getMinutes())}`;
}

// Builds the Record/Stop button, the status line and the two downloads inside `container`, for
// `live` (the page's LiveSound). Record waits for the sound to run. Returns
// { record(), stop(), last() }: stop() resolves to the Recording, last() is the latest one.
export function setUpRecorder(container, live) {
  const doc = container.ownerDocument;
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = 'record';
  button.style.minWidth = '44px';
  button.style.minHeight = '44px';
  const status = doc.createElement('p');
  status.className = 'record-status';
  status.setAttribute('role', 'status');
  const downloads = doc.createElement('p');
  downloads.className = 'record-downloads';
  downloads.hidden = true;
  const link = (text) => {
    const a = doc.createElement('a');
    a.textContent = text;
    a.style.display = 'inline-block';
    a.style.minHeight = '44px';
    a.style.lineHeight = '44px';
    a.style.marginRight = '1em';
    return a;
  };
  const heardLink = link('Download what you heard (WAV)');
  const machineLink = link("Download the machine's own samples (float WAV)");
  downloads.append(heardLink, machineLink);
  container.append(button, status, downloads);

  let current = null;
  let latest = null;
  let finished = null; // resolves stop()'s promise

  const waiting = 'Recording starts once the sound runs.';
  const show = () => {
    button.textContent = current ? 'Stop' : 'Record';
    button.setAttribute('aria-pressed', String(current !== null));
    button.disabled = !live.running;
    // The waiting line gives way once the sound runs (to a line of its own, so that nothing
    // below moves); a finished recording's line stays.
    if (!live.running) status.textContent = waiting;
    else if (status.textContent === waiting) status.textContent = 'Ready to record.';
  };

  const offer = (recording) => {
    for (const [a, blob, suffix] of [
      [heardLink, recording.heardWav(), ''],
      [machineLink, recording.machineWav(), '-machine'],
    ]) {
      if (a.href) URL.revokeObjectURL(a.href);
      a.href = URL.createObjectURL(blob);
      a.download = `${fileStem(new Date())}${suffix}.wav`;
    }
    downloads.hidden = false;
  };

  live.on('attached', show);
  live.on('recorded', (chunk) => {
    if (!current) return;
    current.add(chunk);
    // The chunk's memory goes back to the worklet for the next one.
    live.send({ type: 'chunk', heard: chunk.heard, machine: chunk.machine }, [chunk.heard.buffer, chunk.machine.buffer]);
    if (!current.done) status.textContent = `Recording… ${clockText(current.frames / current.rate)}`;
  });
  live.on('recordStopped', (stopped) => {
    if (!current) return;
    const recording = current;
    recording.finish(stopped);
    current = null;
    latest = recording;
    status.textContent = recording.stoppedText();
    if (recording.frames > 0) offer(recording);
    show();
    finished?.(recording);
    finished = null;
  });

  const record = () => {
    if (!live.running || current) return;
    const rate = live.rate;
    current = new Recording(rate, recordingLimitFrames(rate));
    live.send({ type: 'record', maxFrames: current.maxFrames });
    status.textContent = 'Recording… 0:00';
    show();
  };
  const stop = () =>
    new Promise((resolve) => {
      if (!current) {
        resolve(latest);
        return;
      }
      finished = resolve;
      live.send({ type: 'stopRecord' });
    });
  button.addEventListener('click', () => (current ? stop() : record()));
  show();
  return { record, stop, last: () => latest };
}
