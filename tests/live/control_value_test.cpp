// A control port's float as the parameter byte: rounded to the nearest integer, held inside
// the parameter's range, NaN leaving the previous value.
#include "live/control_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machine/param_table.h"

namespace {

// Holds ControlValue to a table of cases: each row is one call with its expected result, and a
// single test walks them all. `previous` decides the result only in the NaN row; in the others it
// differs from `expected`, so handing it back by mistake would fail.
struct Row {
  ParamIndex param;
  float value;
  int32_t previous;
  int32_t expected;
  const char* why;
};

constexpr float kInf = std::numeric_limits<float>::infinity();

// Limits differ by parameter, so each end is tried where it is unusual: 128 is kept for Decay but
// becomes 127 for Release.
const Row kRows[] = {
    {kParamWaveform, 5.0f, 0, 5, "a whole number passes as it is"},
    {kParamWaveform, 5.4999995f, 0, 5, "just below a half rounds down"},
    {kParamWaveform, 5.5f, 0, 6, "a half rounds up"},
    {kParamWaveform, 0.49999997f, 9, 0,
     "the float below 0.5 rounds down (0.49999997 + 0.5 is 1 in float)"},
    {kParamWaveform, 127.6f, 0, 128, "rounding up onto the maximum"},
    {kParamWaveform, 128.4f, 0, 128, "rounding down onto the maximum"},
    {kParamWaveform, 300.0f, 0, 128, "above the range: the maximum"},
    {kParamWaveform, -0.4f, 7, 0, "a small negative rounds to the minimum 0"},
    {kParamWaveform, -50.0f, 7, 0, "below the range: the minimum"},
    {kParamLowpass, 0.0f, 100, 2, "Lowpass starts at 2"},
    {kParamLowpass, 1.6f, 100, 2, "Lowpass 1.6 is below its minimum"},
    {kParamLowpass, 129.0f, 2, 129, "Lowpass ends at 129"},
    {kParamLowpass, 200.0f, 2, 129, "Lowpass above 129: 129"},
    {kParamShape, 0.0f, 32, 1, "Shape starts at 1"},
    {kParamRelease, 128.0f, 32, 127, "Release ends at 127, below Decay's 128"},
    {kParamDecay, 128.0f, 32, 128, "Decay ends at 128"},
    {kParamStrength, kInf, 3, 128, "infinity: the maximum"},
    {kParamStrength, -kInf, 3, 0, "minus infinity: the minimum"},
    {kParamStrength, std::nanf(""), 77, 77, "NaN carries no value: the previous one stays"},
};

TEST(ControlValue, RoundsAndClampsToTheParameterRange) {
  for (const Row& r : kRows) {
    // The limits come from kParamSpecs while `expected` is typed by hand, so a changed range shows
    // up here. EXPECT_EQ carries on after a failure.
    EXPECT_EQ(ControlValue(r.value, kParamSpecs[r.param], r.previous), r.expected) << r.why;
  }
}

// An integer control (a drag, a typed value, a C caller's) held to the range: both ends kept,
// one past each and the farthest a 64-bit count reaches held at the end.
TEST(HeldToRange, KeepsTheEndsAndHoldsWhatIsPast) {
  const struct {
    ParamIndex param;
    int64_t value;
    int32_t expected;
  } rows[] = {
      {kParamLowpass, 2, 2},
      {kParamLowpass, 129, 129},
      {kParamLowpass, 1, 2},
      {kParamLowpass, 130, 129},
      {kParamRelease, 127, 127},
      {kParamRelease, 128, 127},
      {kParamWaveform, 0, 0},
      {kParamWaveform, -1, 0},
      {kParamWaveform, std::numeric_limits<int64_t>::min(), 0},
      {kParamWaveform, std::numeric_limits<int64_t>::max(), 128},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(HeldToRange(r.value, kParamSpecs[r.param]), r.expected)
        << kParamSpecs[r.param].name << " " << r.value;
  }
}

}  // namespace
