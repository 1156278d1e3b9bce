// The output's volume in dB, ramped to each new setting.
#include "live/volume.h"

#include <cmath>

namespace {
constexpr double kMsPerSecond = 1000.0;
constexpr double kDbPerDecade = 20.0;  // dB of an amplitude ratio of ten
}  // namespace

// C's pow returns exactly 1 for an exponent of (plus or minus) 0, so 0 dB is a gain of 1.
double GainFromDb(double db) { return std::pow(10.0, db / kDbPerDecade); }

void Volume::Init(int32_t sampleRate) {
  const int32_t frames =
      static_cast<int32_t>(std::lround(sampleRate * kVolumeRampMs / kMsPerSecond));
  rampFrames = frames < 1 ? 1 : frames;
  db = static_cast<float>(kVolumeDefaultDb);
  gain = target = GainFromDb(kVolumeDefaultDb);
  step = 0.0;
  rampLeft = 0;
}

void Volume::Set(float value) {
  if (std::isnan(value)) return;
  const float held = value < kVolumeLowestDb    ? static_cast<float>(kVolumeLowestDb)
                     : value > kVolumeHighestDb ? static_cast<float>(kVolumeHighestDb)
                                                : value;
  if (held == db) return;
  db = held;
  target = GainFromDb(held);
  rampLeft = rampFrames;
  step = (target - gain) / rampFrames;
}

void Volume::Settle() {
  gain = target;
  rampLeft = 0;
}

void Volume::Process(float* samples, int32_t count) {
  int32_t i = 0;
  if (rampLeft > 0) {
    const int32_t n = count < rampLeft ? count : rampLeft;
    double g = gain;
    for (; i < n; ++i) {
      if (samples != nullptr) samples[i] = static_cast<float>(samples[i] * g);
      g += step;
    }
    rampLeft -= n;
    // The ramp ends on the setting itself, not on the sum of its steps.
    gain = rampLeft == 0 ? target : g;
  }
  if (samples == nullptr || gain == 1.0) return;
  const double g = gain;
  for (; i < count; ++i) samples[i] = static_cast<float>(samples[i] * g);
}
