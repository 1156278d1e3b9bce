// Per-sample envelope factors from the Decay and Release parameter values.
#include "dsp/envelope.h"

#include <cmath>

double EnvelopeFactor(double base, int32_t value) {
  // 64-bit difference: a raw host value may be any int32.
  const float x = static_cast<float>(128 - int64_t{value});
  return std::pow(base, static_cast<double>(x) * x / 128.0);
}

float DecayCoefficient(int32_t decay) {
  return static_cast<float>(1.0 - EnvelopeFactor(kDecayBase, decay));
}

float ReleaseMultiplier(int32_t release) {
  return static_cast<float>(EnvelopeFactor(kReleaseBase, release));
}
