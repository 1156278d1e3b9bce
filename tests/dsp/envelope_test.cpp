// Decay and Release values against the published per-sample coefficients.
#include "dsp/envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CoefRow {
  int32_t value;
  double decayCoef;   // 1 - 0.99999^(d*d/128), d = 128 - value
  double releaseMul;  // 0.9999^(r*r/128), r = 128 - value
};

TEST(Envelope, CoefficientsFollowTheirFormulas) {
  const CoefRow rows[] = {
      {0, 0.0012792, 0.98728},            // exponent 128
      {32, 0.00071974, 0.99283},          // exponent 72, the default
      {64, 0.00031995, 0.99680},          // exponent 32
      {127, 0.000000078125, 0.99999922},  // exponent 1/128
  };
  for (const CoefRow& row : rows) {
    EXPECT_NEAR(DecayCoefficient(row.value), row.decayCoef, row.decayCoef * 2e-4) << row.value;
    EXPECT_NEAR(ReleaseMultiplier(row.value), row.releaseMul, 1e-5) << row.value;
  }
}

TEST(Envelope, StoredCoefficientsAreRoundedOnce) {
  // 0.9999^(1/128) = 0.999999218..., whose nearest float is 1 - 13 * 2^-24.
  EXPECT_EQ(ReleaseMultiplier(127), 1.0f - 13.0f * std::ldexp(1.0f, -24));
  // Decay 128: no decay at all, the level stays where the attack left it.
  EXPECT_EQ(DecayCoefficient(128), 0.0f);
  EXPECT_EQ(ReleaseMultiplier(128), 1.0f);
}

TEST(Envelope, FactorIsUnroundedDouble) {
  // The texts use the factor at full precision; it is not the stored float.
  const double p = EnvelopeFactor(kReleaseBase, 127);
  EXPECT_NE(p, static_cast<double>(ReleaseMultiplier(127)));
  EXPECT_NEAR(p, std::exp(std::log(0.9999) / 128.0), 1e-15);
}

TEST(Envelope, RawBytesBeyondTheRangeStayFinite) {
  // The host may send any byte; 128 - value goes negative and squares back to a positive exponent.
  for (int32_t value : {129, 200, 254, -2147483647 - 1, 2147483647}) {
    EXPECT_TRUE(std::isfinite(DecayCoefficient(value))) << value;
    EXPECT_TRUE(std::isfinite(ReleaseMultiplier(value))) << value;
  }
  EXPECT_EQ(DecayCoefficient(200), DecayCoefficient(56));  // |128 - 200| = |128 - 56| = 72
}

}  // namespace
