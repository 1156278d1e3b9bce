// ValueText: readable texts for Lowpass, Shape, Decay and Release values.
#include <cmath>
#include <cstdio>

#include "dsp/envelope.h"
#include "machine/machine.h"
#include "machine/param_table.h"

namespace {

constexpr double kShapeUnit = 0.03125;       // Shape / 32: the second read's multiplier
constexpr double kRemaining = 0.3;           // a time runs until 30 % of the distance remains
constexpr double kMsPerDoubledRate = 500.0;  // 1000 ms over the voices' doubled rate

// Milliseconds for the envelope's remaining distance to shrink to 30 %. The factor is taken
// afresh in double precision, never from the stored 32-bit coefficient.
const char* FormatTime(double base, int32_t value, int32_t samplesPerSecond) {
  const double p = EnvelopeFactor(base, value);
  const double ms = std::log(kRemaining) / std::log(p) * kMsPerDoubledRate / samplesPerSecond;
  // No decay at all (a factor of exactly 1) takes forever; platforms spell infinity differently.
  if (!std::isfinite(ms)) {
    std::snprintf(textBuffer, sizeof textBuffer, "infinite");
  } else {
    std::snprintf(textBuffer, sizeof textBuffer, "%1.2f ms", ms);
  }
  return textBuffer;
}

}  // namespace

const char* HOST_CALL Machine::ValueText(int32_t param, int32_t value) {
  switch (param) {
    case kParamLowpass:
      // Formed in 64 bits: the host may pass any int32.
      std::snprintf(textBuffer, sizeof textBuffer, "%lld bins", static_cast<long long>(value) - 1);
      return textBuffer;
    case kParamShape:
      std::snprintf(textBuffer, sizeof textBuffer, "%1.2f", value * kShapeUnit);
      return textBuffer;
    case kParamDecay:
      return FormatTime(kDecayBase, value, timing->samplesPerSecond);
    case kParamRelease:
      return FormatTime(kReleaseBase, value, timing->samplesPerSecond);
    default:
      return nullptr;
  }
}
