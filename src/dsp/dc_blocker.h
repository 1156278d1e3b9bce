// DC blocker on the output: one pole near 1 with a zero at 0 Hz, corner near 30 Hz.
// The coefficient depends on the sample rate; the state runs on across calls.
#pragma once

#include <cstdint>

struct DcBlocker {
  static constexpr double kCornerRadians = 190.0;  // 1 - 190/rate puts -3 dB near 30 Hz

  float coef;
  float prevIn;
  float prevOut;

  void Reset() {
    prevIn = 0.0f;
    prevOut = 0.0f;
  }

  void SetRate(int32_t samplesPerSecond) {
    coef = static_cast<float>(1.0 - kCornerRadians / samplesPerSecond);
  }

  // A vector kernel names its own instruction set's type as Isa (see OutputStage::Frame).
  template <typename Isa = void>
  float Process(double in) {
    const float out = static_cast<float>(in - prevIn + static_cast<double>(coef) * prevOut);
    prevIn = static_cast<float>(in);
    prevOut = out;
    return out;
  }
};
