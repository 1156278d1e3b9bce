// The voices' rules from chunk to chunk on the fast render paths, and the runs they go in.
#include "dsp/voice_bank.h"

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

// Doubled-rate samples at the start of `count` that RenderVoice spends in attack.
int32_t AttackSamples(const Voice& v, int32_t count) {
  if (v.released || v.attackLeft == 0) return 0;
  if (v.attackLeft > 0 && v.attackLeft < count) return v.attackLeft;
  return count;
}

// Lanes from `lanes.lanes` on become silent voices: level 0 toward goal 0 stays 0, and their
// exact zeros leave the mix as it is, as a silent voice's zeros do on the plain path.
void PadLanes(VoiceLanes& lanes) {
  for (int32_t k = lanes.lanes; k < kMaxLanes; ++k) {
    lanes.phase[k] = 0;
    lanes.increment[k] = 0;
    lanes.level[k] = 0.0;
    lanes.goal[k] = 0.0;
    lanes.attackSamples[k] = 0.0;
    lanes.released[k] = 0;
  }
}

}  // namespace

bool LanesCanRender(const RenderBank& bank) {
  const VoiceShared* shared = bank.voices[0].owner;
  for (int32_t t = 1; t < bank.tracks; ++t) {
    if (bank.voices[t].owner != shared) return false;
  }
  int32_t word = 0;
  return ShapeWord(shared->shape, &word);
}

VoiceBank::VoiceBank(const RenderBank& bank)
    : bank_(bank), rendered_(bank.tracks > 1 ? bank.tracks : 1), firstSamples_(0) {
  const VoiceShared& shared = *bank.voices[0].owner;
  settings_.table = shared.wavetable.sample;
  ShapeWord(shared.shape, &settings_.shapeWord);
  settings_.decay = shared.decayCoef;
  settings_.release = shared.releaseMul;
  settings_.samples = 0;
  lanes_.lanes = 0;
}

int32_t VoiceBank::BeginRun(int32_t framesLeft) {
  firstSamples_ = (framesLeft < kChunkFrames ? framesLeft : kChunkFrames) * kOversampling;
  int32_t runChunks = (framesLeft + kChunkFrames - 1) / kChunkFrames;
  int32_t count = 0;
  for (int32_t t = 0; t < rendered_; ++t) {
    Voice& v = bank_.voices[t];
    const bool sounding = v.BeginChunk(firstSamples_);
    // The chunk in which the countdown runs out starts the next run: its trigger comes first.
    if (v.countdown > 0) {
      const int32_t untilTrigger = 1 + (v.countdown - 1) / kChunkSamples;
      if (untilTrigger < runChunks) runChunks = untilTrigger;
    }
    // A silent voice writes zeros, which leave the mix as it is, and keeps its state; its
    // level is already below the silence threshold or its frequency would not be 0.
    if (!sounding) continue;
    const int32_t k = count++;
    laneVoice_[k] = t;
    lanes_.phase[k] = v.phase;
    lanes_.increment[k] = LaneIncrement(v.frequency, bank_.phaseScale);
    lanes_.level[k] = v.level;
    lanes_.goal[k] = v.target;
    lanes_.released[k] = v.released ? ~uint64_t{0} : 0;
  }
  const int32_t runFrames =
      runChunks * kChunkFrames < framesLeft ? runChunks * kChunkFrames : framesLeft;
  settings_.samples = runFrames * kOversampling;
  lanes_.lanes = count;
  for (int32_t k = 0; k < count; ++k) {
    lanes_.attackSamples[k] = AttackSamples(bank_.voices[laneVoice_[k]], settings_.samples);
  }
  if (count > 0) PadLanes(lanes_);
  return runFrames;
}

void VoiceBank::EndRun(int32_t samples) {
  for (int32_t k = 0; k < lanes_.lanes; ++k) {
    Voice& v = bank_.voices[laneVoice_[k]];
    v.attackLeft -= AttackSamples(v, samples);
    v.level = static_cast<float>(lanes_.level[k]);
    v.phase = lanes_.phase[k];
    v.EndChunk();
  }
  // The run's later chunks take their countdown steps here; none of them reaches zero.
  for (int32_t t = 0; t < rendered_; ++t) bank_.voices[t].CountDown(samples - firstSamples_);
}

bool RenderLanes(const LaneKernel& kernel, const RenderBank& bank, float* out, int32_t frames) {
  if (frames <= 0) return false;
  VoiceBank voices(bank);
  // A local copy, so that the filter state stays in registers across frames.
  OutputStage stage{*bank.halfband, *bank.dc};
  bool sounding = false;
  for (int32_t done = 0; done < frames;) {
    const int32_t runFrames = voices.BeginRun(frames - done);
    const int32_t lanes = voices.Lanes().lanes;
    int32_t samples = runFrames * kOversampling;
    if (lanes == 0) {
      stage.Idle(runFrames, out + done);
    } else {
      sounding = true;
      const LaneRun run = lanes <= kAlongLanes ? kernel.along : kernel.across;
      samples = run(voices.Lanes(), voices.Settings(), stage, out + done);
    }
    voices.EndRun(samples);
    done += samples / kOversampling;
  }
  *bank.halfband = stage.halfband;
  *bank.dc = stage.dc;
  return sounding;
}
