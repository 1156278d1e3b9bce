// The DC blocker: a step decays geometrically, and the corner sits near 30 Hz.
#include "dsp/dc_blocker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DcBlocker, CoefficientFollowsTheRate) {
  const struct {
    int32_t rate;
    double coef;
  } rows[] = {{44100, 1.0 - 190.0 / 44100}, {48000, 1.0 - 190.0 / 48000}, {8000, 0.97625}};
  for (const auto& row : rows) {
    DcBlocker dc;
    dc.SetRate(row.rate);
    EXPECT_EQ(dc.coef, static_cast<float>(row.coef)) << row.rate;
  }
}

TEST(DcBlocker, ConstantInputDecaysGeometrically) {
  DcBlocker dc;
  dc.Reset();
  dc.SetRate(44100);
  const double x = 5000.0;
  EXPECT_EQ(dc.Process(x), 5000.0f);  // the step passes at once
  double expected = x;
  for (int n = 1; n < 2000; ++n) {
    expected *= dc.coef;
    ASSERT_NEAR(dc.Process(x), expected, 1e-3 * (n + 1)) << n;
  }
  EXPECT_LT(std::fabs(dc.prevOut), 0.01f * x);
}

TEST(DcBlocker, CornerIsNearThirtyHertz) {
  // At 190 / (2 pi) Hz the gain is about -3 dB; an octave up it is nearly flat.
  const struct {
    double hz;
    double gain;
    double tolerance;
  } rows[] = {{190.0 / (2.0 * M_PI), std::sqrt(0.5), 0.01}, {1000.0, 1.0, 0.002}};
  for (const auto& row : rows) {
    DcBlocker dc;
    dc.Reset();
    dc.SetRate(44100);
    double peak = 0.0;
    for (int n = 0; n < 44100 * 2; ++n) {
      const float out = dc.Process(1000.0 * std::sin(2.0 * M_PI * row.hz * n / 44100.0));
      if (n > 44100) peak = std::max(peak, std::fabs(static_cast<double>(out)));
    }
    EXPECT_NEAR(peak / 1000.0, row.gain, row.tolerance) << row.hz << " Hz";
  }
}

}  // namespace
