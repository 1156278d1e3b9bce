// The output's volume in dB: the one dB-to-gain rule, and a gain that ramps to a new setting
// over a few milliseconds so that automation does not click. For the LV2 instrument and the page.
#pragma once

#include <cstdint>

// The Volume control's range and default, in dB. -60 dB is a thousandth of the level, not
// silence; +6 dB doubles it.
constexpr double kVolumeLowestDb = -60.0;
constexpr double kVolumeHighestDb = 6.0;
constexpr double kVolumeDefaultDb = 0.0;
// A new setting is reached over this long, a straight line in gain.
constexpr double kVolumeRampMs = 5.0;

// 10^(db / 20), exactly 1 at 0 dB. Any finite dB; no clamping here.
double GainFromDb(double db);

struct Volume {
  // At `sampleRate` output frames per second, at 0 dB with no ramp.
  void Init(int32_t sampleRate);
  // The setting in dB, held inside kVolumeLowestDb..kVolumeHighestDb; NaN keeps the last one.
  // A change starts a ramp from the gain reached so far; the same setting again changes nothing.
  void Set(float db);
  // The setting's gain at once, the ramp dropped: for a start with no sound before it.
  void Settle();
  // `count` samples scaled in place, each by the gain at its frame. A null `samples` moves the
  // ramp on as time passes. At 0 dB with no ramp the samples are left exactly as they are;
  // settled at any other setting each sample is its value times 10^(dB/20), rounded once.
  void Process(float* samples, int32_t count);
  bool Ramping() const { return rampLeft > 0; }

  double gain;         // the gain reached at the next frame
  double target;       // the setting's gain
  double step;         // added to the gain per frame while ramping
  int32_t rampLeft;    // frames until the gain is the target
  int32_t rampFrames;  // frames a ramp lasts at this rate, at least 1
  float db;            // the setting, as last held
};
