// ApplyParameters: regeneration rules, envelope coefficients, velocities, delays and notes.
#include <gtest/gtest.h>

#include <cstring>

#include "dsp/envelope.h"
#include "machine/param_table.h"
#include "support/machine_fixture.h"

namespace {

// The bound is inclusive, so the table's entry at kWaveLength is checked as well. The test below
// relies on Start leaving each entry equal to its own index, so that one differing entry proves
// the table was rebuilt.
bool TableHoldsIndices(const Machine& m) {
  for (int i = 0; i <= kWaveLength; ++i) {
    if (m.shared.wavetable.sample[i] != i) return false;
  }
  return true;
}

// Each row runs on a freshly started machine and sets a single byte, so a rebuilt table can only
// come from that field.
TEST_F(MachineTest, WaveInputsRegenerateTheTable) {
  const struct {
    int field;  // GlobalParams byte
    uint8_t value;
    bool regenerates;
  } rows[] = {
      {0, 5, true},    // Waveform
      {1, 0, true},    // Strength
      {2, 129, true},  // Lowpass
      {3, 64, false},  // Shape
      {4, 10, false},  // Decay
      {5, 10, false},  // Release
  };
  for (const auto& row : rows) {
    Start();
    // Indexing by byte relies on GlobalParams being one-byte fields in the order the rows list
    // them; reordering the struct would silently test other parameters.
    reinterpret_cast<uint8_t*>(&machine->global)[row.field] = row.value;
    machine->ApplyParameters();
    EXPECT_EQ(!TableHoldsIndices(*machine), row.regenerates) << "field " << row.field;
    // Ends this row's machine before the next Start; GoogleTest calls TearDown once more after the
    // body.
    TearDown();
  }
}

// The global block is not cleared between the two calls, so the second sees the same Lowpass. If
// equal values were skipped, the mark 1234 would survive.
TEST_F(MachineTest, ResendingAValueStillRegenerates) {
  Start();
  machine->global.lowpass = 129;
  machine->ApplyParameters();
  const int16_t kept = machine->shared.wavetable.sample[7];
  machine->shared.wavetable.sample[7] = 1234;  // marks the table
  machine->ApplyParameters();                  // the same Lowpass again
  EXPECT_EQ(machine->shared.wavetable.sample[7], kept);
}

TEST_F(MachineTest, WaveValuesAreStoredAndUsedTogether) {
  Start();
  machine->global.waveform = 17;
  machine->global.strength = 100;
  machine->global.lowpass = 40;
  machine->ApplyParameters();
  EXPECT_EQ(machine->seed, 17);
  EXPECT_EQ(machine->strength, 100);
  EXPECT_EQ(machine->lowpass, 40);
  Wavetable expected;
  GenerateWavetable(expected, 17, 100, 40);
  EXPECT_EQ(std::memcmp(&expected, &machine->shared.wavetable, sizeof expected), 0);

  // A later call with Strength alone regenerates from the stored seed and lowpass.
  ClearBlocks(*machine);
  // Waveform and Lowpass now hold no value, so 17 and 40 can only come from the machine's stored
  // copies.
  machine->global.strength = 0;
  machine->ApplyParameters();
  GenerateWavetable(expected, 17, 0, 40);
  EXPECT_EQ(std::memcmp(&expected, &machine->shared.wavetable, sizeof expected), 0);
}

TEST_F(MachineTest, ShapeDecayAndReleaseTakeTheirValues) {
  Start();
  machine->global.shape = 64;
  machine->global.decay = 0;
  machine->global.release = 127;
  machine->ApplyParameters();
  EXPECT_EQ(machine->shared.shape, 64);
  EXPECT_NEAR(machine->shared.decayCoef, 0.0012792, 1e-7);
  // Exact comparison works here: 16777216 is 2^24, and floats just below 1 are spaced 2^-24 apart,
  // so this value is represented without rounding.
  EXPECT_EQ(machine->shared.releaseMul, 1.0f - 13.0f / 16777216.0f);
  // No-value markers change nothing.
  ClearBlocks(*machine);
  machine->ApplyParameters();
  EXPECT_EQ(machine->shared.shape, 64);
  EXPECT_EQ(machine->shared.releaseMul, 1.0f - 13.0f / 16777216.0f);
}

// The countdown is samplesPerTick * 2 * delay / 128, truncated: Delay 127 gives 5512 * 254 / 128 =
// 10937.875, stored as 10937.
TEST_F(MachineTest, DelayCountsDoubledRateSamples) {
  const struct {
    int32_t samplesPerTick;
    uint8_t delay;
    int32_t countdown;
    const char* why;
  } rows[] = {
      {5512, 1, 86, "5512 * 2 / 128 = 86.1, truncated"},
      {5512, 64, 5512, "half a tick"},
      {5512, 127, 10937, "the largest Delay"},
      {5512, 0, 0, "no delay"},
      {5512, kNoValue, 0, "no value: no delay"},
      {5512, 200, 17225, "a byte beyond the range is used as it is"},
      {2147483647, 254, 2147483647, "the 64-bit product saturates to int32"},
      {1, 127, 1, "a tick of one sample"},
  };
  for (const auto& row : rows) {
    Start(44100, row.samplesPerTick);
    Play(0, 0x4A, kNoValue, row.delay);
    EXPECT_EQ(machine->voices[0].countdown, row.countdown) << row.why;
    TearDown();
  }
}

TEST_F(MachineTest, VelocityIsRememberedForLaterNotes) {
  Start(44100, 5512, 2);
  // A fresh track's note takes the velocity 48 set by Initialise.
  Play(0, 0x4A);
  EXPECT_EQ(machine->voices[0].pendingVelocity, 48);
  // Note and Velocity in the same call: the note uses the new velocity.
  Play(0, 0x4A, 100);
  EXPECT_EQ(machine->voices[0].pendingVelocity, 100);
  // A Velocity alone changes no sounding or waiting note, only later ones.
  Play(1, 0x4A, 128, 127);
  RenderFrames(8);
  Play(1, kNoNote, 10);
  EXPECT_EQ(machine->voices[1].pendingVelocity, 128);
  EXPECT_EQ(machine->voices[1].velocity, 10);
  Play(1, 0x4A);
  EXPECT_EQ(machine->voices[1].pendingVelocity, 10);
}

// An idle voice holds kNothingPending rather than 0, because a countdown of 0 means a note due at
// once.
TEST_F(MachineTest, DelayWithoutANoteDoesNothing) {
  Start();
  Play(0, kNoNote, kNoValue, 64);
  EXPECT_EQ(machine->voices[0].countdown, kNothingPending);
}

TEST_F(MachineTest, NoteOffIsScheduledLikeANote) {
  Start();
  Play(0, kNoteOff, kNoValue, 64);
  EXPECT_EQ(machine->voices[0].pendingNote, kPendingNoteOff);
  EXPECT_EQ(machine->voices[0].countdown, 5512);
}

// A voice has one pending slot, so the second call overwrites the first note and its delay; 440 Hz
// is 0x5A, an octave above 0x4A.
TEST_F(MachineTest, TheLaterOfTwoCallsIsPlayed) {
  Start();
  Play(0, 0x4A, 128, 10);
  Play(0, 0x5A, 128, 0);
  RenderFrames(64);
  EXPECT_EQ(machine->voices[0].frequency, 440.0);
}

TEST_F(MachineTest, TracksBeyondTheCountAreNotRead) {
  const struct {
    int32_t trackCount;
    int32_t scheduled;  // tracks whose note reaches its voice
  } rows[] = {{-5, 0}, {0, 0}, {1, 1}, {3, 3}, {16, 16}, {300, 16}};
  for (const auto& row : rows) {
    Start(44100, 5512, row.trackCount);
    // Every track gets a note whatever the count, so only the count can keep a voice from being
    // scheduled.
    for (TrackParams& t : machine->tracks) t.note = 0x4A;
    machine->ApplyParameters();
    for (int32_t t = 0; t < kVoices; ++t) {
      EXPECT_EQ(machine->voices[t].countdown == 0, t < row.scheduled)
          << "count " << row.trackCount << " track " << t;
    }
    TearDown();
  }
}

// The words options, port symbols and saved settings call the parameters by: a change breaks
// users' scripts and sessions.
TEST(ParamSymbol, TheWordsUsersTypeStayTheSame) {
  // The array is sized by kGlobalParamCount: a surplus word fails to compile, and a missing one is
  // a null pointer that EXPECT_STREQ rejects against any real text.
  const char* const expected[kGlobalParamCount] = {"waveform", "strength", "lowpass",
                                                   "shape",    "decay",    "release"};
  for (int32_t i = 0; i < kGlobalParamCount; ++i) EXPECT_STREQ(ParamSymbol(i).text, expected[i]);
}

}  // namespace
