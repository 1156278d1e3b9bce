// One voice: note pitch, phase steps, countdowns on chunk edges, the two-stage read, the envelope.
#include "dsp/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/envelope.h"

namespace {

// Renders one voice in calls of up to 96 samples and compares its output and fields with values
// worked out by hand. A test sets up the shared block, calls Schedule, and then Render, since a
// scheduled event takes effect only inside RenderVoice. The fixture's ramp wavetable makes the
// output predictable as level times ramp. Phase, level and attack state carry over from one call
// to the next, so the order and length of the Render calls decide what later expectations see.
constexpr int32_t kChunk = 16;  // doubled-rate samples of one full render chunk
// Phase units per hertz at a doubled rate of 88200: a full turn is 2^32, so 220 Hz steps by
// 10713070 a sample.
const double kScale44k = 4294967296.0 / 88200.0;

// An exact ramp: entry i = (i - 128) * 128, continued by the guard to 16384.
class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bound is inclusive: index 256 is the guard entry, and (256 - 128) * 128 = 16384 still
    // fits int16.
    for (int i = 0; i <= kWaveLength; ++i)
      shared.wavetable.sample[i] = static_cast<int16_t>((i - 128) * 128);
    shared.shape = 32;
    shared.decayCoef = DecayCoefficient(32);
    shared.releaseMul = ReleaseMultiplier(32);
    // The voice gets a pointer, and VelocityZeroDecaysToSilence changes decayCoef after this call,
    // counting on the voice to see the new value.
    voice.Reset(&shared);
  }

  // The buffer starts at -1, so a sample that RenderVoice leaves unwritten cannot pass for silence
  // in the tests that expect 0.
  std::vector<float> Render(int32_t count, bool* sounding = nullptr) {
    std::vector<float> out(static_cast<size_t>(count), -1.0f);
    const bool s = voice.RenderVoice(out.data(), count, kScale44k);
    if (sounding != nullptr) *sounding = s;
    return out;
  }

  // Declared before the voice, so it is destroyed after it.
  VoiceShared shared;
  Voice voice;
};

// The high nibble is the octave and the low one the semitone from 1 to 12. 0x9C lies 5 octaves and
// 2 semitones above 0x4A: 220 * 2^(62/12) = 7902.13.
TEST(NoteFrequency, OctaveAndSemitoneNibbles) {
  const struct {
    int32_t note;
    double hz;
    const char* why;
  } rows[] = {
      {0x4A, 220.0, "octave 4, semitone 10: the reference"},
      {0x5A, 440.0, "one octave up"},
      {0x3A, 110.0, "one octave down"},
      {0x41, 130.8127827, "C of octave 4"},
      {0x01, 8.1757989, "the lowest note"},
      {0x9C, 7902.1328201, "the highest note, 156"},
  };
  for (const auto& row : rows) EXPECT_NEAR(NoteFrequency(row.note), row.hz, 1e-6) << row.why;
  // The reference has to be exact, not just near, because later tests derive their phase steps
  // from a literal 220.0.
  EXPECT_EQ(NoteFrequency(0x4A), 220.0);
}

// Truncation comes before the wrap: -1.5 becomes -1 and then 2^32 - 1, where rounding down would
// give 2^32 - 2. Products that are not finite give step 0.
TEST(PhaseIncrement, TruncatesThenWrapsModulo2To32) {
  const double inf = INFINITY;
  const struct {
    double frequency;
    double scale;
    uint32_t increment;
    const char* why;
  } rows[] = {
      {1.9, 1.0, 1u, "truncated toward zero"},
      {220.0, 65536.0, 14417920u, "exact products stay"},
      {1.0, 2147483648.0, 2147483648u, "2^31 no longer fits int32 but is a defined step"},
      {3.0, 2147483648.0, 2147483648u, "3 * 2^31 reduces to 2^31"},
      {1.0, 1099511627776.0, 0u, "2^40 is a whole number of turns"},
      {-1.5, 1.0, 4294967295u, "-1 wraps to 2^32 - 1"},
      {220.0, inf, 0u, "infinite scale (rate 0)"},
      {220.0, NAN, 0u, "not a number"},
      {1e300, 1e10, 0u, "overflow to infinity"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PhaseIncrement(row.frequency, row.scale), row.increment) << row.why;
  }
}

TEST_F(VoiceTest, ResetLeavesASilentVoice) {
  // Starts as true so that the false expected below must come from RenderVoice.
  bool sounding = true;
  for (int call = 0; call < 5; ++call) {
    const std::vector<float> out = Render(kChunk, &sounding);
    EXPECT_FALSE(sounding);
    for (float v : out) EXPECT_EQ(v, 0.0f);
  }
  EXPECT_EQ(voice.velocity, 48);
  EXPECT_EQ(voice.countdown, kNothingPending);
}

// A countdown n above 0 leaves (n - 1) / 16 whole chunks silent. With 20, the first call uses up
// 16 and leaves 4; the second call reaches zero, so the note starts at that call's first sample.
TEST_F(VoiceTest, CountdownTriggersOnChunkEdges) {
  // The note applies at the start of the first call in which the countdown reaches zero.
  const struct {
    int32_t countdown;
    int32_t silentChunks;
    const char* why;
  } rows[] = {
      {0, 0, "0: at the start of the next call"},
      {10, 0, "10 runs out inside the first chunk: triggers at its start"},
      {16, 0, "exactly one chunk"},
      {17, 1, "one sample into the second chunk"},
      {20, 1, "20 triggers after 16 samples, not 20"},
      {40, 2, "two full chunks silent"},
  };
  for (const auto& row : rows) {
    // Without the reset, the note of the previous row would still sound during this row's silent
    // chunks.
    voice.Reset(&shared);
    voice.Schedule(0x4A, 128, row.countdown);
    for (int32_t c = 0; c < row.silentChunks; ++c) {
      bool sounding = true;
      Render(kChunk, &sounding);
      EXPECT_FALSE(sounding) << row.why;
    }
    bool sounding = false;
    const std::vector<float> out = Render(kChunk, &sounding);
    EXPECT_TRUE(sounding) << row.why;
    EXPECT_EQ(voice.countdown, kNothingPending) << row.why;
    // The first sample still carries the level from before the attack's first step (0).
    EXPECT_EQ(out[0], 0.0f) << row.why;
    // By the second sample the level is 0.05 and the ramp about -16302, so the output is near
    // -815.
    EXPECT_NE(out[1], 0.0f) << row.why << ": sound from the chunk's start";
  }
}

// Frequency 0 marks a voice that is off, so it shows that the stored note was not applied.
TEST_F(VoiceTest, NegativeCountdownNeverTriggers) {
  voice.Schedule(0x4A, 128, kNothingPending);
  bool sounding = true;
  Render(kChunk, &sounding);
  EXPECT_FALSE(sounding);
  EXPECT_EQ(voice.frequency, 0.0);
}

// A voice holds a single pending event, and a second Schedule overwrites the first along with its
// countdown.
TEST_F(VoiceTest, OnlyTheLastScheduleApplies) {
  voice.Schedule(0x4A, 128, 20);
  voice.Schedule(0x5A, 64, 0);
  Render(kChunk);
  EXPECT_EQ(voice.frequency, 440.0);
  EXPECT_EQ(voice.target, 0.25f);
  // After these two calls 48 samples have passed, well beyond the replaced countdown of 20.
  Render(kChunk);
  Render(kChunk);
  EXPECT_EQ(voice.frequency, 440.0) << "the replaced note never starts";
}

// The target is (velocity / 128)^2, so 48 gives 0.375^2 = 0.140625. The expected values are exact
// in float, which allows plain equality.
TEST_F(VoiceTest, TargetIsTheSquaredVelocity) {
  const struct {
    int32_t velocity;
    float target;
  } rows[] = {{128, 1.0f}, {64, 0.25f}, {48, 0.140625f}, {0, 0.0f}, {1, 1.0f / 16384}};
  for (const auto& row : rows) {
    voice.Schedule(0x4A, row.velocity, 0);
    Render(kChunk);
    EXPECT_EQ(voice.target, row.target) << row.velocity;
  }
  // A note off that keeps the target, as StopAll sends it.
  voice.Schedule(kPendingNoteOff, kKeepTarget, 0);
  Render(kChunk);
  EXPECT_TRUE(voice.released);
  // Still the target of the last row, velocity 1; reordering the rows changes this value.
  EXPECT_EQ(voice.target, 1.0f / 16384);
}

TEST_F(VoiceTest, AttackRisesTowardOneForThirtyTwoSamples) {
  voice.Schedule(0x4A, 0, 0);  // velocity 0: the attack still heads for 1
  // Level and target are both 0 at the start, yet the voice must not be turned off as silent
  // before the attack has lifted it.
  Render(kAttackSamples);
  EXPECT_EQ(voice.attackLeft, 0);
  // From 0 the attack reaches 1 - 0.95^32 ~ 0.81 (0.95 as 1 - the float 0.05).
  const double expected = 1.0 - std::pow(1.0 - static_cast<double>(0.05f), 32);
  EXPECT_NEAR(voice.level, expected, 1e-6);
  EXPECT_NEAR(voice.level, 0.8063, 1e-4);
}

TEST_F(VoiceTest, LevelIsCarriedInDoubleWithinACall) {
  // One call of 16 samples rounds the level to float once, at its end.
  voice.Schedule(0x4A, 128, 0);
  Render(kChunk);
  double level = 0.0;
  // Repeats the voice's arithmetic in double with the float constant 0.05f. Rounding after each
  // sample could change the last bits, and the comparison below is exact.
  for (int i = 0; i < kChunk; ++i) level += (1.0f - level) * 0.05f;
  EXPECT_EQ(voice.level, static_cast<float>(level));
}

TEST_F(VoiceTest, ShapeThirtyTwoReturnsTheRamp) {
  // On the ramp, Shape 32 maps the first read back onto itself: the output is the plain ramp.
  voice.Schedule(0x4A, 128, 0);
  const std::vector<float> out = Render(kAttackSamples + 64);
  uint32_t phase = 0;
  const uint32_t step = PhaseIncrement(220.0, kScale44k);
  double level = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    // The top 8 phase bits pick the table entry and the next 15 the fraction between entries; the
    // low 9 are dropped.
    const double f = ((phase >> 9) & 0x7FFF) / 32768.0;
    const double ramp = (static_cast<int32_t>(phase >> 24) - 128 + f) * 128.0;
    // Allows two table units scaled by the level, plus a small floor for the first sample, where
    // the level is 0.
    EXPECT_NEAR(out[i], level * ramp, 2.0 * level + 1e-3) << i;
    phase += step;
    // The level steps after its sample is checked. Steps 0 to 31 are the attack, and from step 32
    // on the level moves toward the target, 1 for velocity 128, by decayCoef.
    level = i + 1 < kAttackSamples + 1
                ? level + (1.0f - level) * 0.05f
                : level + (1.0f - level) * static_cast<double>(shared.decayCoef);
  }
}

TEST_F(VoiceTest, ShapeSixtyFourDoublesTheRamps) {
  // Count the wraps (large downward jumps) over exactly one period of the first read.
  const struct {
    int32_t shape;
    int wraps;
  } rows[] = {{32, 1}, {64, 2}, {128, 4}};
  for (const auto& row : rows) {
    shared.shape = row.shape;
    // A zero coefficient freezes the level near 0.81 after the attack, so a wrap of the plain ramp
    // falls by about 26000, far past the -10000 threshold.
    shared.decayCoef = 0.0f;
    voice.Reset(&shared);
    voice.Schedule(0x01, 128, 0);  // 8.18 Hz: about 10800 samples per period
    std::vector<float> out;
    // 16000 samples are enough for the window below, which ends at sample 10887.
    for (int c = 0; c < 1000; ++c) {
      const std::vector<float> chunk = Render(kChunk);
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
    // Start after the attack; the ramp's own wrap comes at phase 0 (sample 0).
    const uint32_t step = PhaseIncrement(NoteFrequency(0x01), kScale44k);
    const size_t period = static_cast<size_t>(4294967296.0 / step);
    int wraps = 0;
    // The step of 398126 gives a period of 10787 samples, so the window holds each wrap of the
    // shaped wave once.
    for (size_t i = 101; i < 101 + period; ++i) wraps += out[i] - out[i - 1] < -10000.0f;
    EXPECT_EQ(wraps, row.wraps) << "shape " << row.shape;
  }
}

TEST_F(VoiceTest, VelocityZeroDecaysToSilence) {
  shared.decayCoef = DecayCoefficient(0);
  voice.Schedule(0x4A, 0, 0);
  bool sounding = false;
  Render(kChunk, &sounding);
  EXPECT_TRUE(sounding);
  int calls = 1;
  // The limit of 2000 ends the loop even if the voice never turns off. The count starts at 1 for
  // the call above, and two of the expected 553 calls are the attack.
  for (; calls < 2000 && voice.frequency != 0.0; ++calls) Render(kChunk, &sounding);
  EXPECT_EQ(voice.frequency, 0.0) << "the voice turns itself off without a note off";
  EXPECT_LT(voice.level, kSilenceLevel);
  // ln(0.81 / 1e-5) / 0.00128 is about 8800 samples: 550 calls.
  EXPECT_NEAR(calls, 553, 10);
  Render(kChunk, &sounding);
  EXPECT_FALSE(sounding);
}

// The note off applies at the start of its call, so all 16 samples multiply the level by
// releaseMul. The 64 samples before it take the voice past its attack.
TEST_F(VoiceTest, ReleaseMultipliesTheLevel) {
  voice.Schedule(0x4A, 128, 0);
  Render(kChunk * 4);
  const double before = voice.level;
  voice.Schedule(kPendingNoteOff, kKeepTarget, 0);
  Render(kChunk);
  EXPECT_NEAR(voice.level, before * std::pow(static_cast<double>(shared.releaseMul), kChunk), 1e-6);
  EXPECT_NE(voice.frequency, 0.0) << "still fading";
}

TEST_F(VoiceTest, NoteOffDuringAttackReleasesAtOnce) {
  voice.Schedule(0x4A, 128, 0);
  Render(8);
  EXPECT_EQ(voice.attackLeft, kAttackSamples - 8);
  const float before = voice.level;
  voice.Schedule(kPendingNoteOff, kKeepTarget, 0);
  Render(8);
  // The attack had 24 samples left and would have raised the level; a fall shows that the release
  // takes precedence.
  EXPECT_LT(voice.level, before);
}

// A note off sets the released flag even when nothing sounds, so the next note has to clear it, or
// it would fade from its first sample.
TEST_F(VoiceTest, NoteOffOnASilentVoiceOnlyMarksIt) {
  voice.Schedule(kPendingNoteOff, kKeepTarget, 0);
  bool sounding = true;
  const std::vector<float> out = Render(kChunk, &sounding);
  EXPECT_FALSE(sounding);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(voice.released);
  voice.Schedule(0x4A, 128, 0);
  Render(kChunk, &sounding);
  EXPECT_TRUE(sounding);
  EXPECT_FALSE(voice.released);
  EXPECT_EQ(voice.attackLeft, kAttackSamples - kChunk);
}

// After 48 samples the attack is over, so 31 samples left after a single one proves a restart.
// Phase and level are not reset.
TEST_F(VoiceTest, NewNoteContinuesPhaseAndLevel) {
  voice.Schedule(0x4A, 128, 0);
  Render(kChunk * 3);
  const uint32_t phase = voice.phase;
  const float level = voice.level;
  voice.Schedule(0x5A, 128, 0);
  const std::vector<float> out = Render(1);
  EXPECT_EQ(voice.phase, phase + PhaseIncrement(440.0, kScale44k));
  EXPECT_NEAR(voice.level, level + (1.0 - level) * 0.05, 1e-6) << "the attack restarts from here";
  EXPECT_EQ(voice.attackLeft, kAttackSamples - 1);
}

TEST_F(VoiceTest, PhaseWrapsAndStepsByTheIncrement) {
  voice.Schedule(0x9C, 128, 0);
  // Set 256 below the wrap, so the first step already overflows. The expected value uses uint32
  // arithmetic and wraps the same way.
  voice.phase = 0xFFFFFF00u;
  Render(3);
  EXPECT_EQ(voice.phase, 0xFFFFFF00u + 3u * PhaseIncrement(NoteFrequency(0x9C), kScale44k));
}

}  // namespace
