// The half-band decimator against its 11-tap definition and its gains at 0 Hz and the Nyquists.
#include "dsp/halfband.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Taps by delay at the doubled rate; delays 1, 3, 7 and 9 are zero.
double DirectHalfband(const std::vector<float>& u, size_t j) {
  const double c1 = Halfband::kC1, c2 = Halfband::kC2, c3 = Halfband::kC3;
  const struct {
    int delay;
    double tap;
  } taps[] = {{0, c3}, {2, c2}, {4, c1}, {5, 0.5}, {6, c1}, {8, c2}, {10, c3}};
  double y = 0.0;
  for (const auto& t : taps) {
    const long i = static_cast<long>(2 * j) - t.delay;
    if (i >= 0) y += t.tap * u[static_cast<size_t>(i)];
  }
  return y;
}

std::vector<double> Decimate(const std::vector<float>& u) {
  Halfband h;
  h.Reset();
  std::vector<double> y;
  for (size_t j = 0; 2 * j + 1 < u.size(); ++j) y.push_back(h.Process(u[2 * j], u[2 * j + 1]));
  return y;
}

TEST(Halfband, MatchesTheElevenTapFilter) {
  std::vector<float> u(400);
  for (size_t i = 0; i < u.size(); ++i) {
    u[i] = static_cast<float>(10000.0 * std::sin(0.37 * i) + 3000.0 * std::cos(2.9 * i));
  }
  const std::vector<double> y = Decimate(u);
  for (size_t j = 0; j < y.size(); ++j) {
    // The delay line holds floats: a few float roundings of values near 13000.
    EXPECT_NEAR(y[j], DirectHalfband(u, j), 0.01) << "frame " << j;
  }
}

TEST(Halfband, CentreTapFallsOnTheLaterSampleOfAPair) {
  // An impulse on the later sample of frame 0 reaches the output at frame 3 (delay 5) only.
  std::vector<float> u(20, 0.0f);
  u[1] = 1.0f;
  const std::vector<double> y = Decimate(u);
  for (size_t j = 0; j < y.size(); ++j) EXPECT_EQ(y[j], j == 3 ? 0.5 : 0.0) << j;
}

struct GainRow {
  const char* what;
  float pattern[4];  // repeated over the input at the doubled rate
  double gain;
};

TEST(Halfband, GainAtZeroAndAtTheNyquists) {
  const GainRow rows[] = {
      {"0 Hz", {1, 1, 1, 1}, 1.0},
      {"output Nyquist", {1, 1, -1, -1}, 0.5},
      {"doubled-rate Nyquist", {1, -1, 1, -1}, 0.0},
  };
  for (const GainRow& row : rows) {
    std::vector<float> u(200);
    for (size_t i = 0; i < u.size(); ++i) u[i] = 1000.0f * row.pattern[i % 4];
    const std::vector<double> y = Decimate(u);
    double peak = 0.0;
    for (size_t j = 20; j < y.size(); ++j) peak = std::max(peak, std::fabs(y[j]));
    EXPECT_NEAR(peak / 1000.0, row.gain, 1e-6) << row.what;
  }
}

}  // namespace
