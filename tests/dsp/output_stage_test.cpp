// OutputStage: Idle gives the frames and state that Frame(0, 0) gives, frame after frame.
#include "dsp/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Equal bits, or both exact zeros (of either sign), or both NaN.
bool Same(float a, float b) {
  uint32_t x;
  uint32_t y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  // Equal bits settle finite values and infinities. Zeros of opposite sign differ in bits and NaNs
  // may differ in payload, so both need their own test.
  return x == y || (a == 0.0f && b == 0.0f) || (std::isnan(a) && std::isnan(b));
}

// State loaded into the stage before a run: z is the half-band delay line, the next three belong
// to the DC blocker. frames may not exceed 300, the size of the test's output buffer.
struct IdleCase {
  const char* why;
  float z[5];
  float prevIn;
  float prevOut;
  float coef;
  int32_t frames;
};

constexpr float kCoef = 1.0f - 190.0f / 44100.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();

const IdleCase kIdleCases[] = {
    {"drained and silent: zeros", {0, 0, 0, 0, 0}, 0.0f, 0.0f, kCoef, 64},
    {"drained with a blocker tail: the float product each frame",
     {0, 0, 0, 0, 0},
     0.0f,
     1000.0f,
     kCoef,
     300},
    {"a full delay line drains first, then the tail", {1, -2, 300, 4, -5}, -2.0f, 7.0f, kCoef, 64},
    {"only the blocker's previous input is left", {0, 0, 0, 0, 0}, 3.0f, 0.0f, kCoef, 16},
    {"a subnormal tail", {0, 0, 0, 0, 0}, 0.0f, 1e-40f, kCoef, 64},
    {"a negative zero tail stays silent", {0, 0, 0, 0, 0}, 0.0f, -0.0f, kCoef, 8},
    {"an infinite coefficient turns a zero tail into NaN", {0, 0, 0, 0, 0}, 0.0f, 0.0f, kInf, 4},
    {"no frames leave the state alone", {0, 1, 0, 0, 0}, 0.0f, 5.0f, kCoef, 0},
};

TEST(OutputStage, IdleMatchesFrameOfSilence) {
  for (const IdleCase& c : kIdleCases) {
    SCOPED_TRACE(c.why);
    OutputStage idle;
    for (int32_t i = 0; i < 5; ++i) idle.halfband.z[i] = c.z[i];
    idle.dc.coef = c.coef;
    idle.dc.prevIn = c.prevIn;
    idle.dc.prevOut = c.prevOut;
    // Copied after the state is loaded, so both stages start alike and then run independently, one
    // in a single Idle call and the other frame by frame.
    OutputStage plain = idle;

    float got[300];
    idle.Idle(c.frames, got);
    for (int32_t j = 0; j < c.frames; ++j) {
      const float expected = plain.Frame(0.0f, 0.0f);
      ASSERT_TRUE(Same(got[j], expected)) << "frame " << j << ": " << got[j] << ", " << expected;
    }
    // Matching output is not enough, since a wrong leftover state would show only in later frames.
    // With frames = 0 this is the whole check.
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(Same(idle.halfband.z[i], plain.halfband.z[i]));
    EXPECT_TRUE(Same(idle.dc.prevIn, plain.dc.prevIn));
    EXPECT_TRUE(Same(idle.dc.prevOut, plain.dc.prevOut));
  }
}

}  // namespace
