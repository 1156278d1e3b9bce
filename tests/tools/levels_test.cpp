// The gain that normalises a render to -1 dBFS, and the gain a clipping render is told to use.
#include "levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kLargest16 = 32767.0 / 32768.0;

TEST(LevelsTest, NormalisingPutsThePeakAtMinusOneDbfs) {
  const struct {
    double hostPeak;  // host units, 32768 full scale
    double gainDb;
  } rows[] = {
      {32768.0, -1.0},                           // full scale itself
      {16384.0, 20.0 * std::log10(2.0) - 1.0},   // one voice at full level: +5.02 dB
      {65536.0, -20.0 * std::log10(2.0) - 1.0},  // two voices in phase: -7.02 dB
      {3.2768, 80.0 - 1.0},                      // -80 dBFS
  };
  for (const auto& row : rows) {
    const double gain = NormalisingGainDb(row.hostPeak);
    EXPECT_NEAR(gain, row.gainDb, 1e-12) << row.hostPeak;
    EXPECT_NEAR(20.0 * std::log10(row.hostPeak / 32768.0) + gain, kNormalisedPeakDb, 1e-12);
  }
}

TEST(LevelsTest, TheClipHintIsTheGainBelowTheLargestSampleInTenths) {
  const struct {
    double gainDb;
    double peak;  // after that gain, full scale 1.0
    double hint;
    const char* why;
  } rows[] = {
      // 20 log10(32767/32768 / 2) = -6.0208: rounded down, not to nearest (-6.0).
      {0.0, 2.0, -6.1, "rounds down"},
      {20.0, 2.0, 13.9, "offsets from the gain used"},
      {0.0, 1.5, -3.6, "20 log10(0.99997 / 1.5) = -3.5221"},
      {-3.0, 1.0, -3.1, "at full scale: 32768 is one step beyond the largest sample"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const double hint = GainAvoidingClipDb(row.gainDb, row.peak, kLargest16);
    EXPECT_NEAR(hint, row.hint, 1e-9);
    // Applying the hint leaves the peak at or below the largest sample.
    EXPECT_LE(row.peak * std::pow(10.0, (hint - row.gainDb) / 20.0), kLargest16);
  }
}

// The peak of a run of samples, wherever in it (and in the four-sample steps) the largest lies,
// of either sign, for any length; a larger peak carried in stays.
TEST(LevelsTest, ThePeakIsTheLargestMagnitudeWhereverItLies) {
  for (int32_t count = 0; count <= 11; ++count) {
    for (int32_t at = 0; at < count; ++at) {
      for (float sign : {1.0f, -1.0f}) {
        std::vector<float> s(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) s[i] = (i % 2 ? -1.0f : 1.0f) * (100.0f + i);
        s[at] = sign * 20000.5f;
        EXPECT_EQ(PeakMagnitude(s.data(), count, 0.0f), 20000.5f) << count << " " << at;
        EXPECT_EQ(PeakMagnitude(s.data(), count, 30000.0f), 30000.0f);
      }
    }
  }
  EXPECT_EQ(PeakMagnitude(nullptr, 0, 7.0f), 7.0f);
  const float denormal[] = {0.0f, -1e-40f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(PeakMagnitude(denormal, 5, 0.0f), 1e-40f);
}

}  // namespace
