// The song's download: a 16-bit mono WAV, its peak normalised to -1 dBFS as vornelle-render
// writes by default (the same gain formula and the same rounding, halves to even); and the
// mono WAV files of a recording, 16-bit or 32-bit float, written from its chunks.

const kNormalisedPeakDb = -1;
export const kInt16Scale = 32768; // a 16-bit sample's full scale
// y + 1.5 * 2^52 - 1.5 * 2^52 rounds y to an integer, halves to even, for |y| below 2^51.
const kRoundingBias = 6755399441055744;

// The gain that puts the peak of `samples` (full scale 1.0) at -1 dBFS; 0 dB for silence.
export function normalisingGainDb(samples) {
  let peak = 0;
  for (const s of samples) peak = Math.max(peak, Math.abs(s));
  return peak > 0 ? kNormalisedPeakDb - 20 * Math.log10(peak) : 0;
}

// The 16-bit samples of the download, which the page also plays: `samples` (full scale 1.0) at
// `gainDb`. As the renderer scales host units: (host * (gain / 32768)) * 32768, rounded halves to even, held to 16 bits.
export function pcm16(samples, gainDb) {
  const scale = Math.pow(10, gainDb / 20) / kInt16Scale;
  const pcm = new Int16Array(samples.length);
  for (let i = 0; i < samples.length; ++i) {
    const y = samples[i] * kInt16Scale * scale * kInt16Scale;
    const q = y + kRoundingBias - kRoundingBias;
    pcm[i] = Math.max(-kInt16Scale, Math.min(kInt16Scale - 1, q));
  }
  return pcm;
}

// The download of `samples` (full scale 1.0) at `gainDb`, as a mono 16-bit WAV.
export function wav16(samples, rate, gainDb) {
  return wavFile(pcm16(samples, gainDb), rate);
}

const kPcmFormat = 1; // WAVE_FORMAT_PCM
const kFloatFormat = 3; // WAVE_FORMAT_IEEE_FLOAT
const kLittleEndian = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

// The header of a mono WAV of `frames` samples: 16-bit integers, or 32-bit floats with the
// longer format block and the fact chunk that float files carry.
function wavHeader(frames, rate, float) {
  const bytes = float ? 4 : 2;
  const format = float ? 18 : 16; // a float format block ends with an empty extension size
  const fact = float ? 12 : 0;
  const size = 12 + 8 + format + fact + 8;
  const data = frames * bytes;
  const view = new DataView(new ArrayBuffer(size));
  const text = (at, s) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  view.setUint32(4, size - 8 + data, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, format, true);
  view.setUint16(20, float ? kFloatFormat : kPcmFormat, true);
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * bytes, true); // bytes per second
  view.setUint16(32, bytes, true); // bytes per frame
  view.setUint16(34, bytes * 8, true); // bits per sample
  let at = 36;
  if (float) {
    view.setUint16(at, 0, true);
    text(at + 2, 'fact');
    view.setUint32(at + 6, 4, true);
    view.setUint32(at + 10, frames, true);
    at += 14;
  }
  text(at, 'data');
  view.setUint32(at + 4, data, true);
  return view.buffer;
}

// A chunk's samples as the file's little-endian bytes (a copy only on a big-endian machine).
function littleEndian(samples) {
  if (kLittleEndian) return samples;
  const view = new DataView(new ArrayBuffer(samples.byteLength));
  samples.forEach((v, i) => (samples instanceof Int16Array ? view.setInt16(2 * i, v, true) : view.setFloat32(4 * i, v, true)));
  return view.buffer;
}

// A mono WAV of `chunks` (Int16Array for 16-bit, Float32Array for float, not mixed) at `rate`.
export function wavOfChunks(chunks, rate) {
  const float = chunks.length > 0 && chunks[0] instanceof Float32Array;
  const frames = chunks.reduce((n, c) => n + c.length, 0);
  return new Blob([wavHeader(frames, rate, float), ...chunks.map(littleEndian)], { type: 'audio/wav' });
}

// A mono 16-bit WAV file of `pcm` (from pcm16).
export function wavFile(pcm, rate) {
  return wavOfChunks([pcm], rate);
}
