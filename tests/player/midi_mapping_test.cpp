// MIDI values as the machine's parameter bytes, against hand-computed rows.
#include "player/midi_mapping.h"

#include <gtest/gtest.h>

#include "machine/param_table.h"

namespace {

struct NoteRow {
  int32_t midi;
  uint8_t byte;
  bool inRange;
  const char* why;
};

TEST(MidiMapping, NoteBytes) {
  const NoteRow rows[] = {
      {0, 0x01, true, "C-0, the machine's lowest note"},
      {11, 0x0C, true, "B-0: semitone 12 in the low nibble"},
      {12, 0x11, true, "C-1: the octave steps by 16"},
      {57, 0x4A, true, "A-4, the machine's 220 Hz"},
      {60, 0x51, true, "middle C"},
      {69, 0x5A, true, "A-5, 440 Hz"},
      {119, 0x9C, true, "B-9, the machine's highest note"},
      {120, 0xA1, false, "octave 10 is above the Note range"},
      {127, 0xA8, false, "the highest MIDI note"},
  };
  for (const NoteRow& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(NoteByte(r.midi), r.byte);
    EXPECT_EQ(NoteInRange(NoteByte(r.midi), kParamSpecs[kParamNoteIndex]), r.inRange);
  }
}

// The machine sounds semitone + 12 * octave - 58 semitones from 220 Hz; MIDI note m is m - 57
// semitones from MIDI 57 (220 Hz), so the two counts must agree for every playable note.
TEST(MidiMapping, EveryPlayableNoteKeepsItsPitch) {
  for (int32_t m = 0; m < 120; ++m) {
    const uint8_t b = NoteByte(m);
    EXPECT_EQ((b & 15) + 12 * (b >> 4) - 58, m - 57) << "MIDI " << m;
  }
}

TEST(MidiMapping, Velocities) {
  const struct {
    int32_t midi;
    uint8_t byte;
  } rows[] = {
      {1, 1},      // the line's lower end
      {2, 2},      // 1 + 127/126 = 2.008
      {64, 65},    // 1 + 63 * 127/126 = 64.5, halves up
      {126, 127},  // 1 + 125 * 127/126 = 126.99
      {127, 128},  // the line's upper end: full velocity
  };
  for (const auto& r : rows) {
    EXPECT_EQ(VelocityByte(r.midi, kParamSpecs[kParamVelocity]), r.byte) << "velocity " << r.midi;
  }
}

// v * (volume / 127) * (expression / 127), rounded (127^2 is odd, so no value falls on a half),
// never below 1.
TEST(MidiMapping, ChannelVelocities) {
  const struct {
    int32_t velocity, volume, expression, result;
  } rows[] = {
      {127, 127, 127, 127},                // full level: unchanged
      {127, 100, 127, 100},                // General MIDI's default volume
      {100, 100, 127, 79},                 // 78.74
      {64, 127, 64, 32},                   // 32.25
      {1, 127, 127, 1},     {1, 1, 1, 1},  // 0.00006: the floor of 1
      {127, 0, 127, 1},                    // volume 0 still sounds, at the lowest velocity
      {90, 90, 90, 45},                    // 45.20
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ChannelVelocity(r.velocity, r.volume, r.expression), r.result)
        << r.velocity << " at volume " << r.volume << ", expression " << r.expression;
  }
}

TEST(MidiMapping, DelaysFromPositionsInATick) {
  // 5760 frames per tick (48000 Hz, 125 BPM, 4 ticks per beat): one Delay step is 45 frames.
  const struct {
    int64_t offset;
    uint8_t delay;
  } rows[] = {
      {0, 0},     {44, 0},     {45, 1},
      {2880, 64}, {5759, 127}, {5760, 127},  // past the tick's end: held at the last step
      {-3, 0},                               // before it: held at the first
  };
  for (const auto& r : rows) {
    EXPECT_EQ(DelayByte(r.offset, 5760, kParamSpecs[kParamDelay]), r.delay)
        << "offset " << r.offset;
  }
}

TEST(MidiMapping, ControllersCoverEachRange) {
  const struct {
    int32_t param;
    int32_t value;
    uint8_t byte;
    const char* why;
  } rows[] = {
      {kParamWaveform, 0, 0, "0..128: bottom"},
      {kParamWaveform, 63, 63, "63 * 128/127 = 63.50 rounds down"},
      {kParamWaveform, 64, 65, "64 * 128/127 = 64.50 rounds up"},
      {kParamWaveform, 127, 128, "0..128: top"},
      {kParamLowpass, 0, 2, "2..129 starts at 2"},
      {kParamLowpass, 50, 52, "a span of 127: one step per value"},
      {kParamLowpass, 127, 129, "2..129: top clears nothing"},
      {kParamShape, 0, 1, "1..128 starts at 1"},
      {kParamRelease, 127, 127, "0..127: the controller's own range"},
      {kParamDecay, 127, 128, "0..128: top, no decay"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(ControllerByte(r.value, kParamSpecs[r.param]), r.byte);
  }
}

}  // namespace
