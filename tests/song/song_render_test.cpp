// The tick loop: its track pre-pass (how many tracks a song needs, for songs of any length, and
// the stop flag), the controllers it hands the player with their channel and time, and its
// blocks in push and pull form.
#include "song/song_render.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exports/exports.h"
#include "machine/param_table.h"
#include "midi_bytes.h"
#include "song/song.h"

namespace {

constexpr int kPpqn = 96;

class TickLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 0; i < kParamCount; ++i) table[i] = &kParamSpecs[i];
    settings.rate = 44100;
    settings.samplesPerTick = SamplesPerTick(44100, 125.0, 4);
    for (int32_t i = 0; i < kGlobalParamCount; ++i) {
      settings.globals[i] = kParamSpecs[i].defaultValue;
    }
    settings.trackBlocks = kVoices;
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
TEST_F(TickLoopTest, CountsTheMostNotesHeldAtOnce) {
  TrackBytes chord;  // three notes together, then, after a minute of silence, two
  chord.NoteOn(0, 0, 60, 100).NoteOn(0, 0, 64, 100).NoteOn(0, 0, 67, 100);
  chord.NoteOff(kPpqn, 0, 60).NoteOff(0, 0, 64).NoteOff(0, 0, 67);
  chord.NoteOn(120 * kPpqn, 0, 62, 100)
      .NoteOn(0, 0, 65, 100)
      .NoteOff(kPpqn, 0, 62)
      .NoteOff(0, 0, 65);
  TrackBytes blip;  // a note ending in its own tick, a minute of silence, then two notes
  blip.NoteOn(0, 0, 60, 100).NoteOff(1, 0, 60);
  blip.NoteOn(120 * kPpqn, 0, 62, 100)
      .NoteOn(0, 0, 65, 100)
      .NoteOff(kPpqn, 0, 62)
      .NoteOff(0, 0, 65);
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
TEST_F(TickLoopTest, ALongSilenceTakesNoTime) {
  TrackBytes t;
  t.Tempo(0, 0xFFFFFF).NoteOn(0, 0, 57, 100).NoteOff(0x0FFFFFFF, 0, 57).End();
  const Song song = Load(MidiFile(0, 1, {t}));
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(TracksNeeded(song, settings, table, stats), 1);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(), 1.0);
  EXPECT_EQ(stats.played, 1);
}

TEST_F(TickLoopTest, AStopFlagEndsIt) {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOff(kPpqn, 0, 60).End();
  const Song song = Load(MidiFile(0, kPpqn, {t}));
  const volatile int stop = 1;
  EXPECT_EQ(TracksNeeded(song, settings, table, stats, &stop), 0);
  const volatile int go = 0;
  EXPECT_EQ(TracksNeeded(song, settings, table, stats, &go), 1);
}

// A note on channel 3 (0-based 2) under the pedal and channel volume, played through the
// machine: the -v list shows when its note off reaches the track and at what velocity it
// started, so the controllers must arrive with their channel and their time in the tick.
TEST_F(TickLoopTest, PedalAndVolumeReachThePlayerOnTheirChannelAndTime) {
  constexpr int kNoteChannel = 2;
  const struct {
    const char* why;
    int pedalChannel;  // -1: no pedal
    int volume;        // channel 3's volume before the note
    double offSeconds;
    int velocityByte;
  } rows[] = {
      // 120 BPM at 96 pulses a quarter: the note off at 0.5 s, the pedal up at 1.5 s.
      // Velocity 100 at the default volume: 100 * 100/127 = 78.7, 79; 1 + 78 * 127/126 = 79.6: 80.
      {"no pedal: the off at the note's end", -1, 100, 0.5, 80},
      {"the note's own channel holds it until the pedal goes up", kNoteChannel, 100, 1.5, 80},
      {"the pedal of another channel leaves it alone", 0, 100, 0.5, 80},
      // 100 * 64/127 = 50.4: 50; 1 + 49 * 127/126 = 50.4: 50.
      {"volume 64 on the note's channel", -1, 64, 0.5, 50},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    TrackBytes t;
    const int pedal = r.pedalChannel < 0 ? kNoteChannel : r.pedalChannel;
    t.Controller(0, pedal, 64, r.pedalChannel < 0 ? 0 : 127)
        .Controller(0, kNoteChannel, 7, r.volume);
    t.NoteOn(0, kNoteChannel, 60, 100).NoteOff(kPpqn, kNoteChannel, 60);
    t.Controller(2 * kPpqn, pedal, 64, 0).End();
    const Song song = Load(MidiFile(0, kPpqn, {t}));

    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    settings.writeLog = log;
    MachineBase* machine = CreateMachine();
    ASSERT_NE(machine, nullptr);
    const RenderOutcome out = RenderSong(
        song, settings, GetInfo()->params, 1, machine,
        [](const float*, int32_t) { return std::string(); }, nullptr);
    machine->Destroy(kDestroyFree);
    EXPECT_EQ(out.problem, "");
    std::string text(static_cast<size_t>(std::ftell(log)), '\0');
    std::rewind(log);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), log), text.size());
    std::fclose(log);

    double offAt = -1.0;
    int velocity = -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("velocity ");
      if (at != std::string::npos) velocity = std::stoi(line.substr(at + 9));
      if (line.find(" off ") != std::string::npos) offAt = std::stod(line);
    }
    // The log gives the moment the Delay asks for (to 1/128 of a 1323-frame tick), to 0.1 ms.
    EXPECT_NEAR(offAt, r.offSeconds, 1323.0 / 128 / 44100 + 1e-4) << text;
    EXPECT_EQ(velocity, r.velocityByte) << text;
  }
}

// The blocks a host hands over: whole ticks cut into 256 frames and the tick's remainder, the
// last block where the render ends. A sink that stops the render still gets the outcome's
// frames and what was played up to there.
TEST_F(TickLoopTest, HandsOverTicksInHostBlocksAndKeepsTheCountsOfAStop) {
  TrackBytes t;  // notes at 0 s and 0.5 s (120 bpm), each for half a second
  t.NoteOn(0, 0, 60, 100).NoteOn(kPpqn, 0, 64, 100).NoteOff(0, 0, 60).NoteOff(kPpqn, 0, 64).End();
  const Song song = Load(MidiFile(0, kPpqn, {t}));
  const int32_t tick = settings.samplesPerTick;  // 5292 = 20 * 256 + 172
  ASSERT_EQ(tick, 5292);
  std::vector<int32_t> sizes;
  MachineBase* machine = CreateMachine();
  ASSERT_NE(machine, nullptr);
  RenderOutcome out = RenderSong(
      song, settings, GetInfo()->params, 2, machine,
      [&](const float*, int32_t n) {
        sizes.push_back(n);
        return std::string();
      },
      nullptr);
  machine->Destroy(kDestroyFree);
  ASSERT_GT(sizes.size(), 42u);
  for (size_t i = 0; i + 1 < sizes.size(); ++i) {
    EXPECT_EQ(sizes[i], i % 21 == 20 ? 172 : 256) << "block " << i;
  }
  EXPECT_GE(sizes.back(), 1);
  EXPECT_LE(sizes.back(), 256);
  int64_t total = 0;
  for (int32_t n : sizes) total += n;
  EXPECT_EQ(out.frames, total);
  EXPECT_EQ(out.stats.played, 2);

  // Stopped in the fifth tick (from 21168), which holds the second note at 22050.
  for (const auto& [stopAfter, played] :
       {std::pair{int64_t{21168}, 1}, std::pair{int64_t{21169}, 2}}) {
    machine = CreateMachine();
    int64_t seen = 0;
    out = RenderSong(
        song, settings, GetInfo()->params, 2, machine,
        [&](const float*, int32_t n) {
          seen += n;
          return seen >= stopAfter ? std::string("full") : std::string();
        },
        nullptr);
    machine->Destroy(kDestroyFree);
    EXPECT_EQ(out.problem, "full");
    EXPECT_EQ(out.frames, seen) << "the blocks handed over, the refused one too";
    EXPECT_EQ(out.stats.played, played) << stopAfter;
  }
}

// The pull form cut into reads of any size gives the push form's blocks, frame for frame.
TEST_F(TickLoopTest, ReadsOfAnySizeGiveThePushFormsSamples) {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOn(kPpqn / 3, 0, 67, 90).NoteOff(kPpqn, 0, 60).NoteOff(0, 0, 67);
  t.End();
  const Song song = Load(MidiFile(0, kPpqn, {t}));
  settings.tailSeconds = 2.0;
  std::vector<float> pushed;
  MachineBase* machine = CreateMachine();
  ASSERT_NE(machine, nullptr);
  const RenderOutcome out = RenderSong(
      song, settings, GetInfo()->params, 2, machine,
      [&](const float* s, int32_t n) {
        pushed.insert(pushed.end(), s, s + n);
        return std::string();
      },
      nullptr);
  machine->Destroy(kDestroyFree);
  for (int64_t piece : {1, 7, 255, 256, 257, 6000}) {
    SCOPED_TRACE(piece);
    machine = CreateMachine();
    auto player = std::make_unique<SongPlayer>();
    player->Start(song, settings, GetInfo()->params, 2, machine);
    // The song ends at 4/3 beats, 29400 frames; the tail adds two seconds.
    EXPECT_EQ(player->Bound(), 29400 + 2 * 44100);
    std::vector<float> pulled;
    std::vector<float> buffer(static_cast<size_t>(piece));
    for (int64_t n; (n = player->Read(buffer.data(), piece, 0.5f)) > 0;) {
      for (int64_t i = 0; i < n; ++i) pulled.push_back(buffer[static_cast<size_t>(i)] * 2.0f);
      EXPECT_EQ(player->Frames(), static_cast<int64_t>(pulled.size()));
    }
    EXPECT_TRUE(player->Ended());
    machine->Destroy(kDestroyFree);
    EXPECT_EQ(pulled, pushed);
    EXPECT_EQ(player->Frames(), out.frames);
    EXPECT_EQ(player->Stats().played, out.stats.played);
  }
}

}  // namespace
