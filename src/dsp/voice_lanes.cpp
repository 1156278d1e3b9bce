// Up to 16 sounding voices side by side, one per SIMD lane: the fast render path's chunk driver.
// Everything outside the per-sample loop is done here exactly as RenderVoice and Render do it.
#include "dsp/voice_lanes.h"

namespace {

constexpr uint32_t kShapeModulus = 1u << 20;  // s1 * 4096 * shape keeps only shape mod 2^20
constexpr uint32_t kWordRange = 1u << 15;     // magnitudes a signed 16-bit word can carry
constexpr double kPlainIncrementLimit = 2147483648.0;  // 2^31: int32 conversion truncates

// The second read position is s1 * 4096 * shape modulo 2^32, so shape counts modulo 2^20; the
// kernels multiply s1 by a signed 16-bit word, which covers residues within 2^15 of zero.
bool ShapeWord(int32_t shape, int32_t* word) {
  const uint32_t r = static_cast<uint32_t>(shape) & (kShapeModulus - 1u);
  if (r < kWordRange) {
    *word = static_cast<int32_t>(r);
    return true;
  }
  if (r >= kShapeModulus - kWordRange) {
    *word = static_cast<int32_t>(r & 0xFFFFu);  // r - 2^20 as a 16-bit word
    return true;
  }
  return false;
}

// PhaseIncrement without its library calls for the usual range, where truncating to int32 is
// the same truncation toward zero; everything else goes to PhaseIncrement itself.
uint32_t LaneIncrement(double frequency, double phaseScale) {
  const double x = frequency * phaseScale;
  if (x >= 0.0 && x < kPlainIncrementLimit) return static_cast<uint32_t>(static_cast<int32_t>(x));
  return PhaseIncrement(frequency, phaseScale);
}

// Doubled-rate samples at the start of a chunk of `count` that RenderVoice spends in attack.
int32_t AttackSamples(const Voice& v, int32_t count) {
  if (v.released || v.attackLeft == 0) return 0;
  if (v.attackLeft > 0 && v.attackLeft < count) return v.attackLeft;
  return count;
}

// With a zeroed delay line and dcPrevIn, zero input keeps them zero and the blocker's step is
// prevOut = coef * prevOut: a product of two floats, exact in double, rounded once to float,
// which is what the float product gives. Until then the frames take the ordinary step.
void FilterSilence(int32_t n, Halfband& hb, DcBlocker& dc, float* out) {
  int32_t j = 0;
  for (; j < n; ++j) {
    const bool drained = hb.z[0] == 0.0f && hb.z[1] == 0.0f && hb.z[2] == 0.0f &&
                         hb.z[3] == 0.0f && hb.z[4] == 0.0f && dc.prevIn == 0.0f;
    if (drained) break;
    out[j] = dc.Process(hb.Process(0.0f, 0.0f));
  }
  const float coef = dc.coef;
  float prev = dc.prevOut;
  if (prev == 0.0f && coef - coef == 0.0f) {  // a finite coefficient keeps a zero at zero
    for (; j < n; ++j) out[j] = 0.0f;
    return;
  }
  for (; j < n; ++j) {
    prev = coef * prev;
    out[j] = prev;
  }
  dc.prevOut = prev;
}

}  // namespace

void PadLanes(VoiceLanes& lanes, int32_t upTo) {
  for (int32_t k = lanes.lanes; k < upTo; ++k) {
    lanes.phase[k] = 0;
    lanes.increment[k] = 0;
    lanes.level[k] = 1.0;  // level + (1 - level) * decay stays 1
    lanes.goal[k] = 1.0;
    lanes.attackSamples[k] = 0.0;
    lanes.released[k] = 0;
  }
}

bool LanesCanRender(const RenderBank& bank) {
  const VoiceShared* shared = bank.voices[0].owner;
  for (int32_t t = 1; t < bank.tracks; ++t) {
    if (bank.voices[t].owner != shared) return false;
  }
  int32_t word = 0;
  return ShapeWord(shared->shape, &word);
}

// The call goes in runs of chunks. A run starts at a chunk edge with RenderVoice's first step
// (countdown and trigger) for every voice, packs the sounding ones into lanes, and lasts until
// the next trigger, the first voice falling silent or the end of the call, and on the SSE2 path
// kRunChunks at most (its kernel's output buffer).
bool RenderLanes(RenderPath path, const RenderBank& bank, float* out, int32_t frames) {
  if (frames <= 0) return false;
  const VoiceShared& shared = *bank.voices[0].owner;
  LaneSettings settings;
  settings.table = shared.wavetable.sample;
  ShapeWord(shared.shape, &settings.shapeWord);
  settings.decay = shared.decayCoef;
  settings.release = shared.releaseMul;
  const bool avx2 = path == RenderPath::kAvx2;
  const int32_t rendered = bank.tracks > 1 ? bank.tracks : 1;  // voice 0 always plays

  // Local copies, so that the filter state stays in registers across frames.
  LaneFilters filters{*bank.halfband, *bank.dc};
  Halfband& hb = filters.halfband;
  DcBlocker& dc = filters.dc;
  VoiceLanes lanes;
  alignas(32) LaneOutput samples;
  alignas(32) float mix[kRunSamples];
  int32_t laneVoice[kMaxLanes];
  bool sounding = false;

  for (int32_t done = 0; done < frames;) {
    const int32_t left = frames - done;
    const int32_t firstSamples = (left < kBlockChunkFrames ? left : kBlockChunkFrames) * kBlockOversampling;
    int32_t runChunks = (left + kBlockChunkFrames - 1) / kBlockChunkFrames;
    if (!avx2 && runChunks > kRunChunks) runChunks = kRunChunks;

    int32_t count = 0;
    for (int32_t t = 0; t < rendered; ++t) {
      Voice& v = bank.voices[t];
      if (v.countdown > 0) v.countdown -= firstSamples < v.countdown ? firstSamples : v.countdown;
      if (v.countdown == 0) {
        v.Trigger();
        v.countdown = kNothingPending;
      }
      // The chunk in which the countdown runs out starts the next run: its trigger comes first.
      if (v.countdown > 0) {
        const int32_t untilTrigger = 1 + (v.countdown - 1) / kBlockChunkSamples;
        if (untilTrigger < runChunks) runChunks = untilTrigger;
      }
      // A silent voice writes zeros, which leave the mix as it is, and keeps its state; its
      // level is already below the silence threshold or its frequency would not be 0.
      if (v.frequency == 0.0) continue;
      const int32_t k = count++;
      laneVoice[k] = t;
      lanes.phase[k] = v.phase;
      lanes.increment[k] = LaneIncrement(v.frequency, bank.phaseScale);
      lanes.level[k] = v.level;
      lanes.goal[k] = v.target;
      lanes.released[k] = v.released ? ~uint64_t{0} : 0;
    }
    const int32_t runFrames = runChunks * kBlockChunkFrames < left ? runChunks * kBlockChunkFrames : left;
    int32_t runSamples = runFrames * kBlockOversampling;

    if (count == 0) {
      FilterSilence(runFrames, hb, dc, out + done);
    } else {
      sounding = true;
      lanes.lanes = count;
      for (int32_t k = 0; k < count; ++k) {
        lanes.attackSamples[k] = AttackSamples(bank.voices[laneVoice[k]], runSamples);
      }
      settings.samples = runSamples;
      runSamples = avx2 ? RenderLanesAvx2(lanes, settings, filters, out + done)
                        : RenderLanesSse2(lanes, settings, samples);
      for (int32_t k = 0; k < count; ++k) {
        Voice& v = bank.voices[laneVoice[k]];
        v.attackLeft -= AttackSamples(v, runSamples);
        v.level = static_cast<float>(lanes.level[k]);
        v.phase = lanes.phase[k];
        if (v.level < kSilenceLevel) v.frequency = 0.0;
      }
      if (!avx2) {
        MixLanesSse2(samples, count, runSamples, mix);
        for (int32_t j = 0; j < runSamples / kBlockOversampling; ++j) {
          out[done + j] = dc.Process(hb.Process(mix[2 * j], mix[2 * j + 1]));
        }
      }
    }

    // The run's later chunks take their countdown steps here; none of them reaches zero.
    for (int32_t t = 0; t < rendered; ++t) {
      Voice& v = bank.voices[t];
      if (v.countdown > 0) v.countdown -= runSamples - firstSamples;
    }
    done += runSamples / kBlockOversampling;
  }

  *bank.halfband = hb;
  *bank.dc = dc;
  return sounding;
}
