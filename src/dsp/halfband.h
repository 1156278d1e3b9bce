// Half-band decimator: two samples at the doubled rate in, one out.
// An 11-tap symmetric filter whose zero taps are skipped; unit gain at 0 Hz.
#pragma once

#include <cstdint>

struct Halfband {
  static constexpr float kC1 = 0.30057803f;
  static constexpr float kC2 = -0.06358381f;
  static constexpr float kC3 = 0.01300578f;
  static constexpr float kCentre = 0.5f;

  float z[5];  // delay line, z1..z5

  void Reset() {
    for (float& v : z) v = 0.0f;
  }

  // a: the earlier sample of a pair, b: the later one. The sums are carried in double and
  // rounded as they are stored in the delay line; the result is returned unrounded. A vector
  // kernel names its own instruction set's type as Isa (see OutputStage::Frame).
  template <typename Isa = void>
  double Process(float a, float b) {
    const double y = static_cast<double>(kC3) * a + z[4];
    z[4] = static_cast<float>(static_cast<double>(kC2) * a + z[3]);
    z[3] = static_cast<float>(static_cast<double>(kC1) * a + z[2]);
    z[2] =
        static_cast<float>(static_cast<double>(kCentre) * b + static_cast<double>(kC1) * a + z[1]);
    z[1] = static_cast<float>(static_cast<double>(kC2) * a + z[0]);
    z[0] = static_cast<float>(static_cast<double>(kC3) * a);
    return y;
  }
};
