// Timed notes to track writes: allocation, stealing, note offs, delays, controllers.
#include "player/note_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/param_table.h"

namespace {

constexpr int32_t kTick = 5760;  // frames per tick; one Delay step is 45 frames
// Note bytes (octave << 4 | semitone, C = 1) of the MIDI notes used below.
// MIDI 60 = C-5 0x51, 62 = D-5 0x53, 64 = E-5 0x55, 65 = F-5 0x56, 67 = G-5 0x58.

class NotePlayerTest : public ::testing::Test {
 protected:
  void Start(int32_t tracks) {
    for (int32_t i = 0; i < kParamCount; ++i) table[i] = &kParamSpecs[i];
    player.Init(table, tracks, kTick);
  }
  // Tracks that carry a note byte this tick.
  std::vector<int32_t> Written() const {
    std::vector<int32_t> t;
    for (int32_t i = 0; i < kPlayerTracks; ++i) {
      if (player.tracks[i].note != kNoNote) t.push_back(i);
    }
    return t;
  }
  uint8_t Note(int32_t t) const { return player.tracks[t].note; }

  const ParameterSpec* table[kParamCount];
  NotePlayer player;
};

TEST_F(NotePlayerTest, ATickStartsWithEveryMarker) {
  Start(16);
  player.NoteOn(0, 60, 100, 0);
  player.ControlChange(70, 5);
  player.BeginTick();
  EXPECT_TRUE(Written().empty());
  for (const TrackParams& p : player.tracks) {
    EXPECT_EQ(p.velocity, kNoValue);
    EXPECT_EQ(p.delay, kNoValue);
  }
  const GlobalParams& g = player.global;
  for (uint8_t b : {g.waveform, g.strength, g.lowpass, g.shape, g.decay, g.release}) {
    EXPECT_EQ(b, kNoValue);
  }
}

TEST_F(NotePlayerTest, ANoteOnWritesNoteVelocityAndDelay) {
  Start(16);
  player.NoteOn(0, 57, 127, 2880);
  ASSERT_EQ(Written(), std::vector<int32_t>{0});
  EXPECT_EQ(player.tracks[0].note, 0x4A);
  EXPECT_EQ(player.tracks[0].velocity, 128);   // full velocity
  EXPECT_EQ(player.tracks[0].delay, 64);       // half a tick late
  EXPECT_EQ(player.stats.played, 1);
}

// Free tracks are taken in the order they were freed, never-used ones first.
TEST_F(NotePlayerTest, TheOldestFreedTrackIsTakenFirst) {
  Start(3);
  player.NoteOn(0, 60, 100, 0);  // track 0
  player.NoteOn(0, 62, 100, 0);  // track 1
  EXPECT_EQ(Written(), (std::vector<int32_t>{0, 1}));
  player.BeginTick();
  player.NoteOff(0, 60, 0);      // track 0 freed first
  player.BeginTick();
  player.NoteOff(0, 62, 0);      // then track 1
  player.BeginTick();
  player.NoteOn(0, 64, 100, 0);  // track 2 has been free since the start
  player.NoteOn(0, 65, 100, 0);  // then track 0
  player.NoteOn(0, 67, 100, 0);  // then track 1
  EXPECT_EQ(Note(2), 0x55);
  EXPECT_EQ(Note(0), 0x56);
  EXPECT_EQ(Note(1), 0x58);
  EXPECT_EQ(player.stats.stolen, 0);
}

TEST_F(NotePlayerTest, ANoteOffGoesToTheTrackHoldingTheNote) {
  Start(16);
  player.NoteOn(0, 60, 100, 0);  // track 0
  player.NoteOn(1, 60, 100, 0);  // track 1: the same key on another channel
  player.NoteOn(0, 64, 100, 0);  // track 2
  player.BeginTick();
  player.NoteOff(1, 60, 450);
  ASSERT_EQ(Written(), std::vector<int32_t>{1});
  EXPECT_EQ(Note(1), kNoteOff);
  EXPECT_EQ(player.tracks[1].delay, 10);
  EXPECT_EQ(player.tracks[1].velocity, kNoValue);
  player.BeginTick();
  player.NoteOff(0, 64, 0);
  EXPECT_EQ(Written(), std::vector<int32_t>{2});
}

TEST_F(NotePlayerTest, ARepeatedKeyEndsItsOldestNoteFirst) {
  Start(16);
  player.NoteOn(0, 60, 100, 0);  // track 0
  player.BeginTick();
  player.NoteOn(0, 60, 100, 0);  // track 1, while track 0 still holds the key
  player.BeginTick();
  player.NoteOff(0, 60, 0);
  EXPECT_EQ(Written(), std::vector<int32_t>{0});
  player.BeginTick();
  player.NoteOff(0, 60, 0);
  EXPECT_EQ(Written(), std::vector<int32_t>{1});
}

TEST_F(NotePlayerTest, VelocityZeroIsANoteOff) {
  Start(16);
  player.NoteOn(0, 60, 100, 0);
  player.BeginTick();
  player.NoteOn(0, 60, 0, 90);
  ASSERT_EQ(Written(), std::vector<int32_t>{0});
  EXPECT_EQ(Note(0), kNoteOff);
  EXPECT_EQ(player.tracks[0].delay, 2);
  EXPECT_EQ(player.stats.played, 1);
}

// With every track busy the oldest sounding note gives way, and its own note off, when it
// comes, does not end the note that took its track.
TEST_F(NotePlayerTest, AllTracksBusyStealsTheOldest) {
  Start(2);
  player.NoteOn(0, 60, 100, 0);  // track 0, oldest
  player.NoteOn(0, 62, 100, 0);  // track 1
  player.BeginTick();
  player.NoteOn(0, 64, 100, 0);
  ASSERT_EQ(Written(), std::vector<int32_t>{0});
  EXPECT_EQ(Note(0), 0x55);
  EXPECT_EQ(player.stats.stolen, 1);
  player.BeginTick();
  player.NoteOff(0, 60, 0);  // the stolen note's off
  EXPECT_TRUE(Written().empty());
  player.NoteOff(0, 64, 0);
  EXPECT_EQ(Written(), std::vector<int32_t>{0});
}

// A track takes one write per tick: a note that ends in the tick it started in keeps its
// note-on, and its note off is written at the start of the next tick.
TEST_F(NotePlayerTest, ANoteShorterThanATickEndsAtTheNextTick) {
  Start(16);
  player.NoteOn(0, 60, 100, 450);
  player.NoteOff(0, 60, 900);
  EXPECT_EQ(Note(0), 0x51);
  EXPECT_EQ(player.tracks[0].delay, 10);
  EXPECT_TRUE(player.OffsWaiting());
  player.NoteOn(0, 62, 100, 1000);  // the ending track is not free yet
  EXPECT_EQ(Note(1), 0x53);
  player.BeginTick();
  EXPECT_EQ(Written(), std::vector<int32_t>{0});
  EXPECT_EQ(Note(0), kNoteOff);
  EXPECT_EQ(player.tracks[0].delay, 0);
  EXPECT_FALSE(player.OffsWaiting());
}

// A new note prefers a track with no write this tick, so a note off is not overwritten while
// another track is free; with none left it replaces the off (the old note runs on until the
// new one starts).
TEST_F(NotePlayerTest, ANewNoteLeavesThisTicksNoteOffsAlone) {
  Start(2);
  player.NoteOn(0, 60, 100, 0);  // track 0
  player.BeginTick();
  player.NoteOff(0, 60, 450);
  player.NoteOn(0, 62, 100, 900);
  EXPECT_EQ(Note(0), kNoteOff);
  EXPECT_EQ(Note(1), 0x53);
  EXPECT_EQ(player.stats.peakTracks, 2);

  Start(1);
  player.NoteOn(0, 60, 100, 0);
  player.BeginTick();
  player.NoteOff(0, 60, 450);
  player.NoteOn(0, 62, 100, 900);
  EXPECT_EQ(Note(0), 0x53);
  EXPECT_EQ(player.tracks[0].delay, 20);
  EXPECT_EQ(player.stats.stolen, 0);
}

TEST_F(NotePlayerTest, NotesOutsideTheRangeAreSkippedAndCounted) {
  Start(16);
  player.NoteOn(0, 120, 100, 0);
  player.NoteOn(0, 127, 100, 0);
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(player.stats.skipped, 2);
  EXPECT_EQ(player.stats.played, 0);
  player.BeginTick();
  player.NoteOff(0, 120, 0);
  EXPECT_TRUE(Written().empty());
}

TEST_F(NotePlayerTest, SoundControllersSetTheGlobalParameters) {
  Start(16);
  player.ControlChange(70, 127);  // Waveform 0..128
  player.ControlChange(72, 0);    // Lowpass 2..129
  player.ControlChange(73, 10);   // Shape 1..128: 1 + 10 * 127/127
  player.ControlChange(75, 20);
  player.ControlChange(75, 30);   // the last value in a tick wins
  player.ControlChange(76, 99);   // not one of the six
  player.ControlChange(69, 99);
  const GlobalParams& g = player.global;
  EXPECT_EQ(g.waveform, 128);
  EXPECT_EQ(g.strength, kNoValue);
  EXPECT_EQ(g.lowpass, 2);
  EXPECT_EQ(g.shape, 11);
  EXPECT_EQ(g.decay, kNoValue);
  EXPECT_EQ(g.release, 30);
}

TEST_F(NotePlayerTest, ReleaseAllEndsEveryHeldNote) {
  Start(4);
  player.NoteOn(0, 60, 100, 0);
  player.NoteOn(0, 64, 100, 0);
  player.BeginTick();
  player.NoteOn(0, 67, 100, 0);
  player.ReleaseAll(2880);
  EXPECT_EQ(Note(0), kNoteOff);
  EXPECT_EQ(Note(1), kNoteOff);
  EXPECT_EQ(player.tracks[0].delay, 64);
  EXPECT_EQ(Note(2), 0x58);  // started this tick: it ends at the next
  player.BeginTick();
  EXPECT_EQ(Written(), std::vector<int32_t>{2});
  EXPECT_EQ(player.HeldTracks(), 0);
}

// The track count a song needs: notes held at once, plus tracks whose note off is this
// tick's write (a new note does not land on them).
TEST_F(NotePlayerTest, PeakTracksCountsHeldAndFreshlyFreedTracks) {
  Start(16);
  player.NoteOn(0, 60, 100, 0);
  player.NoteOn(0, 64, 100, 0);
  EXPECT_EQ(player.stats.peakTracks, 2);
  player.BeginTick();
  player.NoteOff(0, 60, 0);
  player.NoteOff(0, 64, 0);
  player.NoteOn(0, 62, 100, 0);
  EXPECT_EQ(player.stats.peakTracks, 3);
  player.BeginTick();
  player.NoteOff(0, 62, 0);
  player.BeginTick();
  player.NoteOn(0, 60, 100, 0);
  EXPECT_EQ(player.stats.peakTracks, 3);
}

}  // namespace
