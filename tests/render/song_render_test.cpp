// The tick loop's track pre-pass: how many tracks a song needs, for songs of any length, and
// the stop flag.
#include "song/song_render.h"

#include <gtest/gtest.h>

#include <chrono>

#include "machine/param_table.h"
#include "midi_bytes.h"
#include "song/song.h"

namespace {

constexpr int kPpqn = 96;

class TracksNeededTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 0; i < kParamCount; ++i) table[i] = &kParamSpecs[i];
    settings.rate = 44100;
    settings.samplesPerTick = SamplesPerTick(44100, 125.0, 4);
    for (int32_t i = 0; i < kPlayerGlobals; ++i) settings.globals[i] = kParamSpecs[i].defaultValue;
    settings.trackBlocks = kPlayerTracks;
  }
  Song Load(const std::vector<uint8_t>& bytes) {
    const SongLoad load = ParseSong(bytes, kAllChannels);
    EXPECT_EQ(load.problem, "");
    return load.song;
  }

  const ParameterSpec* table[kParamCount];
  RenderSettings settings{};
  PlayerStats stats{};
};

// Held notes count, as do notes that end inside the tick they start in (their note off waits
// for the next tick); a long silence in between changes nothing.
TEST_F(TracksNeededTest, CountsTheMostNotesHeldAtOnce) {
  TrackBytes chord;  // three notes together, then, after a minute of silence, two
  chord.NoteOn(0, 0, 60, 100).NoteOn(0, 0, 64, 100).NoteOn(0, 0, 67, 100);
  chord.NoteOff(kPpqn, 0, 60).NoteOff(0, 0, 64).NoteOff(0, 0, 67);
  chord.NoteOn(120 * kPpqn, 0, 62, 100).NoteOn(0, 0, 65, 100).NoteOff(kPpqn, 0, 62).NoteOff(0, 0, 65);
  TrackBytes blip;  // a note ending in its own tick, a minute of silence, then two notes
  blip.NoteOn(0, 0, 60, 100).NoteOff(1, 0, 60);
  blip.NoteOn(120 * kPpqn, 0, 62, 100).NoteOn(0, 0, 65, 100).NoteOff(kPpqn, 0, 62).NoteOff(0, 0, 65);
  const struct {
    const char* why;
    TrackBytes track;
    int32_t tracks;
    int64_t played;
  } rows[] = {
      {"a chord of three, later two notes", chord, 3, 5},
      {"the short note's off is written in the tick after it, before the silence", blip, 2, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    TrackBytes t = r.track;
    const Song song = Load(MidiFile(0, kPpqn, {t.End()}));
    EXPECT_EQ(TracksNeeded(song, settings, table, stats), r.tracks);
    EXPECT_EQ(stats.played, r.played);
  }
}

// A note of 142 years: the pre-pass goes through the song's events, not through its
// 3.7e10 ticks, and answers at once.
TEST_F(TracksNeededTest, ALongSilenceTakesNoTime) {
  TrackBytes t;
  t.Tempo(0, 0xFFFFFF).NoteOn(0, 0, 57, 100).NoteOff(0x0FFFFFFF, 0, 57).End();
  const Song song = Load(MidiFile(0, 1, {t}));
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(TracksNeeded(song, settings, table, stats), 1);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 1.0);
  EXPECT_EQ(stats.played, 1);
}

TEST_F(TracksNeededTest, AStopFlagEndsIt) {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOff(kPpqn, 0, 60).End();
  const Song song = Load(MidiFile(0, kPpqn, {t}));
  const volatile int stop = 1;
  EXPECT_EQ(TracksNeeded(song, settings, table, stats, &stop), 0);
  const volatile int go = 0;
  EXPECT_EQ(TracksNeeded(song, settings, table, stats, &go), 1);
}

}  // namespace
