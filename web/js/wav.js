// The song's download: a 16-bit mono WAV, its peak normalised to -1 dBFS as vornelle-render
// writes by default (the same gain formula and the same rounding, halves to even).

const kNormalisedPeakDb = -1;
export const kInt16Scale = 32768; // a 16-bit sample's full scale
// y + 1.5 * 2^52 - 1.5 * 2^52 rounds y to an integer, halves to even, for |y| below 2^51.
const kRoundingBias = 6755399441055744;
const kHeaderBytes = 44;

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

// A mono 16-bit WAV file of `pcm` (from pcm16).
export function wavFile(pcm, rate) {
  const data = pcm.length * 2;
  const view = new DataView(new ArrayBuffer(kHeaderBytes + data));
  const text = (at, s) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  view.setUint32(4, kHeaderBytes - 8 + data, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true); // PCM format block
  view.setUint16(20, 1, true); // integer PCM
  view.setUint16(22, 1, true); // mono
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * 2, true); // bytes per second
  view.setUint16(32, 2, true); // bytes per frame
  view.setUint16(34, 16, true); // bits per sample
  text(36, 'data');
  view.setUint32(40, data, true);
  for (let i = 0; i < pcm.length; ++i) view.setInt16(kHeaderBytes + 2 * i, pcm[i], true);
  return new Blob([view.buffer], { type: 'audio/wav' });
}
