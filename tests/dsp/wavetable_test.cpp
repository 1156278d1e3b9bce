// The wave generator against the sawtooth, the two-bin sine, the guard rule and the drawn phases.
#include "dsp/wavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>

#include "dsp/ms_rand.h"

namespace {

Wavetable Make(int32_t seed, int32_t strength, int32_t lowpass) {
  Wavetable t;
  FillIndexWavetable(t);
  GenerateWavetable(t, seed, strength, lowpass);
  return t;
}

// Bin b of the table's own period, by direct summation.
std::complex<double> Bin(const Wavetable& t, int b) {
  std::complex<double> sum = 0.0;
  for (int i = 0; i < kWaveLength; ++i) {
    sum += static_cast<double>(t.sample[i]) * std::polar(1.0, -2.0 * M_PI * b * i / kWaveLength);
  }
  return sum;
}

double AngleDistance(double a, double b) { return std::fabs(std::remainder(a - b, 2.0 * M_PI)); }

TEST(Wavetable, StrengthZeroFullBandIsTheSawtooth) {
  // Waveform has no effect at Strength 0: every seed gives the same ramp.
  for (int32_t seed : {0, 77, 128}) {
    const Wavetable t = Make(seed, 0, 129);
    for (int i = 0; i < kWaveLength; ++i) {
      const int32_t exact = (i - 128) * 128;
      const int32_t nearer = exact - (exact > 0) + (exact < 0);
      const int32_t v = t.sample[i];
      EXPECT_TRUE(v == exact || v == nearer) << "seed " << seed << " entry " << i << " = " << v;
    }
    EXPECT_EQ(t.sample[0], -16384);
    EXPECT_EQ(t.sample[128], 0);
    EXPECT_TRUE(t.sample[255] == 16256 || t.sample[255] == 16255) << t.sample[255];
    // The guard continues the ramp.
    EXPECT_NEAR(t.sample[256], 16384, 2);
  }
}

TEST(Wavetable, LowpassTwoKeepsTheConstantAndTheFundamental) {
  // Bins 0 and 1 of the ramp, transformed back: a falling sine on a small negative offset.
  double expected[kWaveLength];
  double peak = 0.0;
  for (int i = 0; i < kWaveLength; ++i) {
    expected[i] =
        -1.0 / 256.0 - std::sin(2.0 * M_PI * (i + 0.5) / 256.0) / (128.0 * std::sin(M_PI / 256.0));
    peak = std::max(peak, std::fabs(expected[i]));
  }
  const Wavetable t = Make(42, 0, 2);
  for (int i = 0; i < kWaveLength; ++i) {
    EXPECT_NEAR(t.sample[i], expected[i] * 16384.0 / peak, 1.5) << "entry " << i;
  }
  EXPECT_NEAR(t.sample[63], -16384, 1);
  EXPECT_NEAR(t.sample[64], -16384, 1);
  EXPECT_NEAR(t.sample[191], 16184, 2);
  EXPECT_NEAR(t.sample[192], 16184, 2);
}

TEST(Wavetable, GuardContinuesTheLineOnlyBelowStrengthFour) {
  struct Row {
    int32_t strength;
    bool straight;
  } rows[] = {{0, true}, {1, true}, {3, true}, {4, false}, {64, false}, {128, false}};
  for (const Row& row : rows) {
    const Wavetable t = Make(9, row.strength, 129);
    const int16_t line = static_cast<int16_t>(2 * t.sample[255] - t.sample[254]);
    if (row.straight) {
      EXPECT_EQ(t.sample[256], line) << "strength " << row.strength;
    } else {
      // A copy of entry 255, not of entry 0.
      EXPECT_EQ(t.sample[256], t.sample[255]) << "strength " << row.strength;
    }
  }
}

TEST(Wavetable, LowpassBelowItsRange) {
  // 0 clears every bin: the peak stays at its floor and every entry is 0, the guard too.
  const Wavetable none = Make(5, 128, 0);
  for (int i = 0; i <= kWaveLength; ++i) EXPECT_EQ(none.sample[i], 0) << i;

  // 1 keeps the constant bin alone. The ramp's constant bin is -1 (angle pi); at Strength 128
  // it takes the first drawn angle, so its sign follows the cosine of that angle.
  MsRand r;
  r.Seed(5);
  const double firstAngle = r.Next() * static_cast<double>(0.00019175345f);
  struct Row {
    int32_t strength;
    int sign;
  } rows[] = {{0, -1}, {128, std::cos(firstAngle) < 0 ? -1 : 1}};
  for (const Row& row : rows) {
    const Wavetable t = Make(5, row.strength, 1);
    for (int i = 0; i < kWaveLength; ++i) {
      ASSERT_EQ(t.sample[i], t.sample[0]) << "strength " << row.strength << " entry " << i;
    }
    EXPECT_GE(std::abs(t.sample[0]), 16383);
    EXPECT_EQ(t.sample[0] < 0 ? -1 : 1, row.sign) << "strength " << row.strength;
  }
}

TEST(Wavetable, LowpassClearsTheUpperBins) {
  const Wavetable t = Make(3, 100, 10);
  const double fundamental = std::abs(Bin(t, 1));
  for (int b = 11; b <= 128; ++b) {
    // Only the truncation to integers is left above the cut.
    EXPECT_LT(std::abs(Bin(t, b)), 1e-3 * fundamental) << "bin " << b;
  }
  EXPECT_GT(std::abs(Bin(t, 9)), 1e-2 * fundamental);
}

TEST(Wavetable, FullStrengthPutsTheDrawnAngleOnEachBin) {
  // Bin b takes draw b of the reseeded generator, whatever Lowpass is.
  for (int32_t seed : {0, 7, 128}) {
    for (int32_t lowpass : {129, 17}) {
      const Wavetable t = Make(seed, 128, lowpass);
      MsRand r;
      r.Seed(static_cast<uint32_t>(seed));
      r.Next();  // bin 0
      for (int b = 1; b < 17; ++b) {
        const double drawn = r.Next() * static_cast<double>(0.00019175345f);
        EXPECT_LT(AngleDistance(std::arg(Bin(t, b)), drawn), 0.01)
            << "seed " << seed << " lowpass " << lowpass << " bin " << b;
      }
    }
  }
}

TEST(Wavetable, HalfStrengthMovesPhasesHalfway) {
  // Strength 64 moves each bin from its own angle (in 0..2 pi) halfway toward its drawn one.
  const Wavetable plain = Make(11, 0, 129);
  const Wavetable half = Make(11, 64, 129);
  MsRand r;
  r.Seed(11);
  r.Next();
  for (int b = 1; b < 12; ++b) {
    double a = std::arg(Bin(plain, b));
    if (a < 0) a += 2.0 * M_PI;
    const double drawn = r.Next() * static_cast<double>(0.00019175345f);
    const double blended = a + (drawn - a) * 0.5;
    EXPECT_LT(AngleDistance(std::arg(Bin(half, b)), blended), 0.01) << "bin " << b;
  }
}

TEST(Wavetable, RegenerationIsRepeatable) {
  const Wavetable a = Make(100, 90, 40);
  const Wavetable b = Make(100, 90, 40);
  for (int i = 0; i <= kWaveLength; ++i) ASSERT_EQ(a.sample[i], b.sample[i]) << i;
  const Wavetable other = Make(101, 90, 40);
  int differing = 0;
  for (int i = 0; i < kWaveLength; ++i) differing += a.sample[i] != other.sample[i];
  EXPECT_GT(differing, 100) << "another seed draws other phases";
}

TEST(Wavetable, EveryInRangeWavePeaksAtFullScale) {
  for (int32_t seed = 0; seed <= 128; seed += 16) {
    for (int32_t strength : {0, 3, 4, 50, 128}) {
      for (int32_t lowpass : {2, 3, 30, 128, 129}) {
        const Wavetable t = Make(seed, strength, lowpass);
        int32_t largest = 0;
        for (int i = 0; i < kWaveLength; ++i) {
          ASSERT_LE(std::abs(t.sample[i]), 16384);
          largest = std::max<int32_t>(largest, std::abs(t.sample[i]));
        }
        EXPECT_GE(largest, 16383) << seed << "/" << strength << "/" << lowpass;
      }
    }
  }
}

}  // namespace
