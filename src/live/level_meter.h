// A peak meter for the output: the loudest sample held for a while, then falling, read in dBFS
// with a finite floor. For the LV2 instrument's level port and the page's meter.
#pragma once

#include <cstdint>

// Readings never go below this, in dBFS, so silence has a number a host can draw.
constexpr double kMeterFloorDb = -90.0;
// A peak is held this long, longer than a window's 30-per-second reads lie apart, so none
// misses a clip; then the reading falls at kMeterFallDbPerSecond.
constexpr double kMeterHoldMs = 300.0;
constexpr double kMeterFallDbPerSecond = 60.0;

struct LevelMeter {
  // At `sampleRate` frames per second, reading the floor.
  void Init(int32_t sampleRate);
  // Back to the floor, nothing held.
  void Reset();
  // `count` samples (1.0 full scale) measured; a null `samples` counts as silence.
  void Process(const float* samples, int32_t count);
  // The peak as it stands, in dBFS (0 at full scale), never below kMeterFloorDb.
  double Db() const;

  double peak;         // the held or falling peak, as a sample's magnitude
  int32_t holdLeft;    // frames the peak is still held
  int32_t holdFrames;  // kMeterHoldMs at this rate
  double fall;         // the peak's factor per frame once the hold is over
};
