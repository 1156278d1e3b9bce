// The generator must repeat the 32-bit Windows runtime's rand() after srand(seed).
#include "dsp/ms_rand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks a seeded pseudo-random generator in three ways: its draws against worked values for
// chosen seeds, its restart when the same seed is given again, and the bounds and spread of a long
// run; draws are compared in order, because each one advances the state.
struct SequenceRow {
  uint32_t seed;
  std::vector<int32_t> expected;
  const char* why;
};

TEST(MsRand, RepeatsTheRuntimeSequence) {
  const SequenceRow rows[] = {
      {1,
       {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464},
       "the runtime's well-known sequence after srand(1)"},
      // state 0 -> 2531011 = 0x269EC3, whose bits 16..30 are 0x26.
      {0, {38}, "seed 0: the increment alone"},
      // 0xFFFFFFFF * 214013 + 2531011 = 2316998 (mod 2^32) = 0x235AC6 -> 0x23.
      {0xFFFFFFFFu, {35}, "the state wraps modulo 2^32"},
  };
  for (const SequenceRow& row : rows) {
    MsRand r;
    r.Seed(row.seed);
    for (size_t i = 0; i < row.expected.size(); ++i) {
      EXPECT_EQ(r.Next(), row.expected[i]) << row.why << ", draw " << i;
    }
  }
}

TEST(MsRand, ReseedingRestartsTheSequence) {
  MsRand r;
  r.Seed(1234);
  const int32_t first = r.Next();
  r.Next();
  r.Seed(1234);
  EXPECT_EQ(r.Next(), first);
}

TEST(MsRand, StaysWithinRandMax) {
  MsRand r;
  r.Seed(99);
  int32_t highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const int32_t v = r.Next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    if (v > highest) highest = v;
  }
  // 67 of the 32768 possible values lie above 32700, so an even spread gives about 204 hits in
  // 100000 draws; a narrower range fails here.
  EXPECT_GT(highest, 32700);
}

}  // namespace
