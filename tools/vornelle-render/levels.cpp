// The gain a render is written with.
#include "levels.h"

#include <cmath>

#include "host/host_types.h"

namespace {
constexpr double kTenths = 10.0;  // the hint is printed to 0.1 dB
}  // namespace

double NormalisingGainDb(double hostPeak) {
  return kNormalisedPeakDb - 20.0 * std::log10(hostPeak / kFullScale);
}

double GainAvoidingClipDb(double gainDb, double peak, double largest) {
  const double exact = gainDb + 20.0 * std::log10(largest / peak);
  return std::floor(exact * kTenths) / kTenths;
}
