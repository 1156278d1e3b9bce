// ValueText: readable texts for Lowpass, Shape, Decay and Release values.
#include "machine/value_text.h"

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
int32_t FormatTime(double base, int32_t value, int32_t samplesPerSecond, char* buffer,
                   size_t size) {
  const double p = EnvelopeFactor(base, value);
  const double ms = std::log(kRemaining) / std::log(p) * kMsPerDoubledRate / samplesPerSecond;
  // No decay at all (a factor of exactly 1) takes forever; platforms spell infinity differently.
  if (!std::isfinite(ms)) return std::snprintf(buffer, size, "infinite");
  return std::snprintf(buffer, size, "%1.2f ms", ms);
}

}  // namespace

int32_t FormatValueText(int32_t param, int32_t value, int32_t samplesPerSecond, char* buffer,
                        size_t size) {
  switch (param) {
    case kParamLowpass:
      // Formed in 64 bits: the host may pass any int32.
      return std::snprintf(buffer, size, "%lld bins", static_cast<long long>(value) - 1);
    case kParamShape:
      return std::snprintf(buffer, size, "%1.2f", value * kShapeUnit);
    case kParamDecay:
      return FormatTime(kDecayBase, value, samplesPerSecond, buffer, size);
    case kParamRelease:
      return FormatTime(kReleaseBase, value, samplesPerSecond, buffer, size);
    default:
      return -1;
  }
}

const char* HOST_CALL Machine::ValueText(int32_t param, int32_t value) {
  if (FormatValueText(param, value, timing->samplesPerSecond, textBuffer, sizeof textBuffer) < 0)
    return nullptr;
  return textBuffer;
}
