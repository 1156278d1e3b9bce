// The period a voice plays at a Shape, and its harmonics, from the engine's own wave and reads.
#include "picture/played_period.h"

#include <cmath>

#include "dsp/fft.h"
#include "dsp/table_read.h"

namespace {

constexpr int32_t kFftExponent = 11;  // FftForward's q for 4096 points
constexpr int32_t kLowpassLowest = 0;
constexpr int32_t kLowpassHighest = 254;  // the generator reads bins from Lowpass: a byte's range

static_assert(int32_t{1} << (kFftExponent + 1) == kPlayedPoints);
static_assert(static_cast<int64_t>(kPlayedPhaseStep) * kPlayedPoints == int64_t{1} << 32);

}  // namespace

void ComputePlayedPeriod(int32_t waveform, int32_t strength, int32_t lowpass, int32_t shape,
                         PlayedPeriod& out) {
  if (lowpass < kLowpassLowest) lowpass = kLowpassLowest;
  if (lowpass > kLowpassHighest) lowpass = kLowpassHighest;
  out.waveform = waveform;
  out.strength = strength;
  out.lowpass = lowpass;
  out.shape = shape;

  Wavetable wave;
  GenerateWavetable(wave, waveform, strength, lowpass);
  for (int32_t i = 0; i < kWaveLength; ++i) out.table[i] = wave.sample[i];

  // The voice stores Shape as a signed word and reads it as unsigned: the same conversion here.
  const uint32_t shapeWord = static_cast<uint32_t>(shape);
  for (int32_t k = 0; k < kPlayedPoints; ++k) {
    const uint32_t phase = static_cast<uint32_t>(k) * static_cast<uint32_t>(kPlayedPhaseStep);
    out.played[k] = ReadShaped(wave.sample, phase, shapeWord);
    out.workRe[k] = out.played[k];
    out.workIm[k] = 0.0f;
  }
  FftForward(out.workRe, out.workIm, kFftExponent);

  // The strongest harmonic first, then every level against it, both from the same doubles so
  // that the strongest lands on 0 dB exactly.
  auto magnitude = [&out](int32_t h) {
    const double re = out.workRe[h];
    const double im = out.workIm[h];
    return std::sqrt(re * re + im * im);
  };
  double strongest = 0.0;
  out.strongest = 0;
  for (int32_t h = 1; h <= kPlayedHarmonics; ++h) {
    const double m = magnitude(h);
    if (m > strongest) {
      strongest = m;
      out.strongest = h;
    }
  }
  for (int32_t h = 0; h <= kPlayedHarmonics; ++h) {
    const double m = magnitude(h);
    double db = kLevelFloorDb;
    if (strongest > 0.0 && m > 0.0) db = 20.0 * std::log10(m / strongest);
    out.levelDb[h] = static_cast<float>(db < kLevelFloorDb ? kLevelFloorDb : db);
  }
}
