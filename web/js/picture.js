// The page's pictures: the period a voice plays and its harmonics (computed by the module),
// and an oscilloscope and peak meter of what the page is sounding.

// The LV2 window's colours, as style.css names them.
const kBackground = '#1c1f24';
const kTrack = '#4d525c';
const kAccent = '#faa838';
const kDimText = '#a5aab3';

const kHarmonicsShown = 256;
const kFloorDb = -96;
const kPeak = 16384; // one voice at full level, host units

// The canvas's pixels as many as the screen's under its box, so lines stay sharp; returns
// the screen pixels per CSS pixel.
function fit(canvas) {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(canvas.clientWidth * ratio);
  const height = Math.round(canvas.clientHeight * ratio);
  if (width > 0 && height > 0 && (canvas.width !== width || canvas.height !== height)) {
    canvas.width = width;
    canvas.height = height;
  }
  return canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
}

function label(context, text) {
  const r = fit(context.canvas);
  context.font = `${12 * r}px system-ui, sans-serif`;
  context.fillStyle = 'rgba(28, 31, 36, 0.85)';
  context.fillRect(2 * r, 2 * r, context.measureText(text).width + 8 * r, 17 * r);
  context.fillStyle = kDimText;
  context.fillText(text, 6 * r, 15 * r);
}

function clear(context, canvas) {
  fit(canvas);
  context.fillStyle = kBackground;
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.strokeStyle = kTrack;
  context.lineWidth = 1;
}

export function drawPeriod(canvas, played) {
  const c = canvas.getContext('2d');
  clear(c, canvas);
  const mid = canvas.height / 2;
  const half = canvas.height / 2 - 6;
  c.beginPath();
  for (const level of [-1, -0.5, 0, 0.5, 1]) {
    c.moveTo(0, mid - level * half);
    c.lineTo(canvas.width, mid - level * half);
  }
  c.stroke();
  c.strokeStyle = kAccent;
  c.lineWidth = 1.5;
  c.beginPath();
  for (let i = 0; i < played.length; ++i) {
    const x = ((i + 0.5) * canvas.width) / played.length;
    const y = mid - (half * played[i]) / kPeak;
    if (i === 0) c.moveTo(x, y);
    else c.lineTo(x, y);
  }
  c.stroke();
  label(c, `Played period, ${played.length} points`);
}

export function drawSpectrum(canvas, levelsDb) {
  const c = canvas.getContext('2d');
  clear(c, canvas);
  c.beginPath();
  for (let db = 0; db >= kFloorDb; db -= 24) {
    const y = (canvas.height * db) / kFloorDb;
    c.moveTo(0, y);
    c.lineTo(canvas.width, y);
  }
  c.stroke();
  c.fillStyle = kAccent;
  const shown = Math.min(kHarmonicsShown, levelsDb.length - 1);
  const width = canvas.width / shown;
  for (let h = 1; h <= shown; ++h) {
    const db = levelsDb[h];
    if (!(db > kFloorDb)) continue;
    const top = (canvas.height * db) / kFloorDb;
    c.fillRect((h - 1) * width, top, Math.max(width - 0.5, 0.5), canvas.height - top);
  }
  label(c, `Harmonics 1 to ${shown}, 0 to ${kFloorDb} dB`);
}

// Peak of an analyser's latest window (`samples` its scratch buffer).
function peakOf(analyser, samples) {
  analyser.getFloatTimeDomainData(samples);
  let peak = 0;
  for (const s of samples) peak = Math.max(peak, Math.abs(s));
  return peak;
}

const kMeterFloorDb = -60; // the bar's bottom; the report's floor is lower

const dbText = (db) => `${db.toFixed(1).replace('-', '−')} dB`;

// The oscilloscope follows an AnalyserNode of the page's sound (`before` one of the same sound
// ahead of the compressor and limiter); the meter, the gain reduction and the LIMIT light show
// the worklet's level reports as `live` (a LiveSound) keeps them. `level()` is the peak of the
// latest window, `levelBeforeLimiter()` the same ahead of the limiter.
export class OutputView {
  constructor(analyser, before, live, { scope, meter, bar, text, reduction, clip }) {
    this.analyser = analyser;
    this.before = before;
    this.live = live;
    Object.assign(this, { scope, meter, bar, text, reduction, clip });
    this.samples = new Float32Array(analyser.fftSize);
    this.beforeSamples = new Float32Array(before.fftSize);
    const frame = () => {
      this.draw();
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }

  level() {
    return peakOf(this.analyser, this.samples);
  }

  levelBeforeLimiter() {
    return peakOf(this.before, this.beforeSamples);
  }

  draw() {
    this.level();
    const c = this.scope.getContext('2d');
    clear(c, this.scope);
    c.strokeStyle = kAccent;
    c.beginPath();
    const n = this.samples.length;
    for (let i = 0; i < n; ++i) {
      const x = (i * this.scope.width) / n;
      const y = this.scope.height / 2 - (this.samples[i] * this.scope.height) / 2;
      if (i === 0) c.moveTo(x, y);
      else c.lineTo(x, y);
    }
    c.stroke();
    const { peakDb, reductionDb, limit } = this.live;
    const silent = peakDb === null || peakDb <= kMeterFloorDb;
    const text = silent ? '−∞ dB' : dbText(peakDb);
    this.bar.style.height = `${silent ? 0 : Math.min(1, (peakDb - kMeterFloorDb) / -kMeterFloorDb) * 100}%`;
    this.text.textContent = text;
    this.meter.setAttribute('aria-valuenow', String(silent ? kMeterFloorDb : Math.min(0, Math.round(peakDb))));
    this.meter.setAttribute('aria-valuetext', silent ? 'silent' : `${text} peak`);
    this.reduction.textContent = `GR ${dbText(reductionDb > 0 ? -reductionDb : 0)}`;
    this.clip.classList.toggle('on', limit);
  }
}
