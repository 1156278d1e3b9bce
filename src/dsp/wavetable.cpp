// The single-cycle wave every voice plays, built from a sawtooth spectrum with drawn phases.
#include "dsp/wavetable.h"

#include <cmath>

#include "dsp/fft.h"
#include "dsp/ms_rand.h"

namespace {

constexpr int32_t kFftExponent = 7;             // FftForward's q for 256 points
constexpr int32_t kTopBin = kWaveLength / 2;    // 128, the last bin that is drawn
constexpr float kTwoPi = 6.2831855f;            // 2 pi as a float
constexpr float kRandToAngle = 0.00019175345f;  // 2 pi / 32767: r = 32767 is a full turn
constexpr float kPeakFloor = 1e-6f;             // keeps an all-zero wave from dividing by zero
constexpr int32_t kStraightGuardBelow = 4;      // Strength below this continues the ramp

}  // namespace

void FillIndexWavetable(Wavetable& table) {
  for (int32_t i = 0; i <= kWaveLength; ++i) table.sample[i] = static_cast<int16_t>(i);
}

void GenerateWavetable(Wavetable& table, int32_t seed, int32_t strength, int32_t lowpass) {
  // Element 256 is the transforms' spare; it is zeroed and never read.
  float re[kWaveLength + 1];
  float im[kWaveLength + 1];
  for (int32_t i = 0; i < kWaveLength; ++i) {
    re[i] = static_cast<float>(i - 128) / 128.0f;
    im[i] = 0.0f;
  }
  re[kWaveLength] = 0.0f;
  im[kWaveLength] = 0.0f;

  MsRand rng;
  rng.Seed(static_cast<uint32_t>(seed));
  FftForward(re, im, kFftExponent);

  // Every bin 0..128 takes one draw whatever Strength and Lowpass are, so a seed always puts
  // the same random angle on the same bin.
  const float k = static_cast<float>(strength) / 128.0f;
  for (int32_t b = 0; b <= kTopBin; ++b) {
    const float m = static_cast<float>(
        std::sqrt(static_cast<double>(re[b]) * re[b] + static_cast<double>(im[b]) * im[b]));
    float a =
        static_cast<float>(std::atan2(static_cast<double>(im[b]), static_cast<double>(re[b])));
    if (a < 0.0f) a = a + kTwoPi;
    const double drawn = static_cast<double>(rng.Next()) * kRandToAngle;
    const double blended = a + (drawn - a) * k;
    re[b] = static_cast<float>(m * std::cos(blended));
    im[b] = static_cast<float>(m * std::sin(blended));
  }

  if (lowpass < kTopBin + 1) {
    for (int32_t b = lowpass; b <= kTopBin; ++b) {
      re[b] = 0.0f;
      im[b] = 0.0f;
    }
  }

  // Hermitian mirror; bins 0 and 128 keep any imaginary part, which lands only in the
  // discarded imaginary half of the output.
  for (int32_t b = 1; b < kTopBin; ++b) {
    re[kWaveLength - b] = re[b];
    im[kWaveLength - b] = -im[b];
  }

  FftInverse(re, im, kFftExponent);

  float peak = kPeakFloor;
  for (int32_t i = 0; i < kWaveLength; ++i) {
    const float magnitude = std::fabs(re[i]);
    if (magnitude > peak) peak = magnitude;
  }

  const double scale = static_cast<double>(kWavePeak) / peak;
  for (int32_t i = 0; i < kWaveLength; ++i) {
    // Truncation toward zero; |re[i]| <= peak keeps the result within +-16384.
    table.sample[i] = static_cast<int16_t>(static_cast<int32_t>(re[i] * scale));
  }

  int16_t* w = table.sample;
  if (strength < kStraightGuardBelow) {
    w[kWaveLength] = static_cast<int16_t>(2 * w[kWaveLength - 1] - w[kWaveLength - 2]);
  } else {
    w[kWaveLength] = w[kWaveLength - 1];
  }
}
