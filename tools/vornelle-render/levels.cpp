// The gain a render is written with.
#include "levels.h"

#include <cmath>

#include "host/host_types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

float PeakMagnitude(const float* samples, int32_t count, float top) {
  int32_t i = 0;
#if defined(__SSE2__)
  // MAXPS(a, t) is a > t ? a : t lane by lane, and the largest of a set of finite numbers does
  // not depend on the order it is taken in: the same result as the plain loop.
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 tops = _mm_set1_ps(top);
  for (; i + 4 <= count; i += 4) {
    tops = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude), tops);
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, tops);
  for (float lane : lanes) top = lane > top ? lane : top;
#endif
  for (; i < count; ++i) {
    const float a = std::fabs(samples[i]);
    top = a > top ? a : top;
  }
  return top;
}
