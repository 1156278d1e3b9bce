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
constexpr int32_t kChunk = 16;  // samples looked at together while a peak is held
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
  for (int32_t i = 0; i < count;) {
    // While a peak is held, a stretch where no sample reaches it changes nothing but the hold:
    // looked at a chunk at a time, in a loop the compiler can vectorise.
    if (samples != nullptr && hold >= kChunk && count - i >= kChunk && p > 0.0) {
      bool reaches = false;
      for (int32_t k = 0; k < kChunk; ++k) reaches |= std::fabs(samples[i + k]) >= p;
      if (!reaches) {
        hold -= kChunk;
        i += kChunk;
        continue;
      }
    }
    const int32_t end = count - i < kChunk ? count : i + kChunk;
    for (; i < end; ++i) {
      const double a = samples != nullptr ? std::fabs(samples[i]) : 0.0;
      if (a >= p && a > 0.0) {
        p = a;
        hold = holdFrames;
      } else if (hold > 0) {
        --hold;
      } else if (p > 0.0) {
        p *= fall;
      }
    }
  }
  if (p < kFloorPeak) {
    p = 0.0;
    hold = 0;
  }
  peak = p;
  holdLeft = hold;
}

double LevelMeter::Db() const {
  if (peak <= kFloorPeak) return kMeterFloorDb;
  const double db = kDbPerDecade * std::log10(peak);
  return db < kMeterFloorDb ? kMeterFloorDb : db;
}
