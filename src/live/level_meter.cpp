// A peak meter for the output, in dBFS.
#include "live/level_meter.h"

#include <cmath>

#include "live/volume.h"

namespace {
constexpr double kMsPerSecond = 1000.0;
constexpr double kDbPerDecade = 20.0;
// Below the floor the peak is dropped to 0: the reading is the floor anyway, and a peak that
// kept falling would reach the slow subnormal floats.
const double kFloorPeak = GainFromDb(kMeterFloorDb);
}  // namespace

void LevelMeter::Init(int32_t sampleRate) {
  holdFrames = static_cast<int32_t>(std::lround(sampleRate * kMeterHoldMs / kMsPerSecond));
  fall = GainFromDb(-kMeterFallDbPerSecond / sampleRate);
  Reset();
}

void LevelMeter::Reset() {
  peak = 0.0;
  holdLeft = 0;
}

void LevelMeter::Process(const float* samples, int32_t count) {
  double p = peak;
  int32_t hold = holdLeft;
  for (int32_t i = 0; i < count; ++i) {
    const double a = samples != nullptr ? std::fabs(samples[i]) : 0.0;
    if (a >= p && a > 0.0) {
      p = a;
      hold = holdFrames;
    } else if (hold > 0) {
      --hold;
    } else {
      p *= fall;
    }
  }
  peak = p < kFloorPeak ? 0.0 : p;
  holdLeft = hold;
}

double LevelMeter::Db() const {
  if (peak <= kFloorPeak) return kMeterFloorDb;
  const double db = kDbPerDecade * std::log10(peak);
  return db < kMeterFloorDb ? kMeterFloorDb : db;
}
