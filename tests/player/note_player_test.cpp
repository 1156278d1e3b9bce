// Timed notes to track writes: allocation, stealing, note offs, delays, controllers, the
// sustain pedal, channel volume and expression, and the channel stops.
#include "player/note_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/param_table.h"
#include "player/midi_mapping.h"

namespace {

constexpr int32_t kTick = 5760;  // frames per tick; one Delay step is 45 frames
// Note bytes (octave << 4 | semitone, C = 1) of the MIDI notes used below.
// MIDI 60 = C-5 0x51, 62 = D-5 0x53, 64 = E-5 0x55, 65 = F-5 0x56, 67 = G-5 0x58.

class NotePlayerTest : public ::testing::Test {
 protected:
  // At volume 127 (a live instrument's start) a note plays at its own velocity.
  void Start(int32_t tracks, uint8_t startVolume = kMidiDataMax) {
    for (int32_t i = 0; i < kParamCount; ++i) table[i] = &kParamSpecs[i];
    player.Init(table, tracks, kTick, startVolume);
  }
  // Tracks that carry a note byte this tick.
  std::vector<int32_t> Written() const {
    std::vector<int32_t> t;
    for (int32_t i = 0; i < kVoices; ++i) {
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
  player.ControlChange(0, 70, 5, 0);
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

// Each argument at both ends of its range and one step past each: channels 0..15, keys and
// controller values 0..127, global parameters 0..5 are taken at the ends and ignored past
// them; a velocity past 127 plays as 127; the tracks in use are held to 1..16.
TEST_F(NotePlayerTest, ArgumentsAreTakenAtTheirEndsAndNotPast) {
  const struct {
    const char* why;
    void (*play)(NotePlayer& p);
    int32_t track;     // the track that carries the write, or -1 for none
    uint8_t note;      // its note byte
    uint8_t velocity;  // its velocity byte
    int64_t skipped;   // notes counted as outside the machine's range
  } rows[] = {
      {"channel 0", [](NotePlayer& p) { p.NoteOn(0, 60, 100, 0); }, 0, 0x51, 101, 0},
      {"channel 15", [](NotePlayer& p) { p.NoteOn(15, 60, 100, 0); }, 0, 0x51, 101, 0},
      {"channel -1", [](NotePlayer& p) { p.NoteOn(-1, 60, 100, 0); }, -1, 0, 0, 0},
      {"channel 16", [](NotePlayer& p) { p.NoteOn(16, 60, 100, 0); }, -1, 0, 0, 0},
      {"key 0, the machine's C-0", [](NotePlayer& p) { p.NoteOn(0, 0, 100, 0); }, 0, 0x01, 101, 0},
      {"key 127, above the machine's notes", [](NotePlayer& p) { p.NoteOn(0, 127, 100, 0); }, -1, 0,
       0, 1},
      {"key -1", [](NotePlayer& p) { p.NoteOn(0, -1, 100, 0); }, -1, 0, 0, 0},
      {"key 128", [](NotePlayer& p) { p.NoteOn(0, 128, 100, 0); }, -1, 0, 0, 0},
      {"velocity 1", [](NotePlayer& p) { p.NoteOn(0, 60, 1, 0); }, 0, 0x51, 1, 0},
      {"velocity 127", [](NotePlayer& p) { p.NoteOn(0, 60, 127, 0); }, 0, 0x51, 128, 0},
      {"velocity 0 is a note off", [](NotePlayer& p) { p.NoteOn(0, 60, 0, 0); }, -1, 0, 0, 0},
      {"velocity 128 plays as 127", [](NotePlayer& p) { p.NoteOn(0, 60, 128, 0); }, 0, 0x51, 128,
       0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Start(16);
    r.play(player);
    if (r.track < 0) {
      EXPECT_TRUE(Written().empty());
    } else {
      ASSERT_EQ(Written(), std::vector<int32_t>{r.track});
      EXPECT_EQ(player.tracks[r.track].note, r.note);
      EXPECT_EQ(player.tracks[r.track].velocity, r.velocity);
    }
    EXPECT_EQ(player.stats.skipped, r.skipped);
  }

  // Controller values and global parameter indices: taken at the ends, ignored past them.
  const struct {
    const char* why;
    void (*set)(NotePlayer& p);
    uint8_t waveform;  // the Waveform byte this tick writes
    uint8_t release;   // the Release byte
  } controls[] = {
      {"controller value 0", [](NotePlayer& p) { p.ControlChange(0, 70, 0, 0); }, 0, kNoValue},
      {"controller value 127", [](NotePlayer& p) { p.ControlChange(0, 70, 127, 0); }, 128,
       kNoValue},
      {"controller value -1", [](NotePlayer& p) { p.ControlChange(0, 70, -1, 0); }, kNoValue,
       kNoValue},
      {"controller value 128", [](NotePlayer& p) { p.ControlChange(0, 70, 128, 0); }, kNoValue,
       kNoValue},
      {"controller channel 15", [](NotePlayer& p) { p.ControlChange(15, 70, 5, 0); }, 5, kNoValue},
      {"controller channel 16", [](NotePlayer& p) { p.ControlChange(16, 70, 5, 0); }, kNoValue,
       kNoValue},
      {"controller channel -1", [](NotePlayer& p) { p.ControlChange(-1, 70, 5, 0); }, kNoValue,
       kNoValue},
      {"global 0", [](NotePlayer& p) { p.SetGlobal(0, 9); }, 9, kNoValue},
      {"global 5", [](NotePlayer& p) { p.SetGlobal(5, 9); }, kNoValue, 9},
      {"global -1", [](NotePlayer& p) { p.SetGlobal(-1, 9); }, kNoValue, kNoValue},
      {"global 6", [](NotePlayer& p) { p.SetGlobal(6, 9); }, kNoValue, kNoValue},
  };
  for (const auto& r : controls) {
    SCOPED_TRACE(r.why);
    Start(16);
    r.set(player);
    EXPECT_EQ(player.global.waveform, r.waveform);
    EXPECT_EQ(player.global.release, r.release);
  }

  for (const auto& [asked, used] : {std::pair{0, 1}, {1, 1}, {16, 16}, {17, 16}}) {
    SCOPED_TRACE("tracks in use " + std::to_string(asked));
    Start(asked);
    EXPECT_EQ(player.trackCount, used);
  }
}

TEST_F(NotePlayerTest, ANoteOnWritesNoteVelocityAndDelay) {
  Start(16);
  player.NoteOn(0, 57, 127, 2880);
  ASSERT_EQ(Written(), std::vector<int32_t>{0});
  EXPECT_EQ(player.tracks[0].note, 0x4A);
  EXPECT_EQ(player.tracks[0].velocity, 128);  // full velocity
  EXPECT_EQ(player.tracks[0].delay, 64);      // half a tick late
  EXPECT_EQ(player.stats.played, 1);
}

// Free tracks are taken in the order they were freed, never-used ones first.
TEST_F(NotePlayerTest, TheOldestFreedTrackIsTakenFirst) {
  Start(3);
  player.NoteOn(0, 60, 100, 0);  // track 0
  player.NoteOn(0, 62, 100, 0);  // track 1
  EXPECT_EQ(Written(), (std::vector<int32_t>{0, 1}));
  player.BeginTick();
  player.NoteOff(0, 60, 0);  // track 0 freed first
  player.BeginTick();
  player.NoteOff(0, 62, 0);  // then track 1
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
  player.ControlChange(0, 70, 127, 0);  // Waveform 0..128
  player.ControlChange(0, 72, 0, 0);    // Lowpass 2..129
  player.ControlChange(0, 73, 10, 0);   // Shape 1..128: 1 + 10 * 127/127
  player.ControlChange(0, 75, 20, 0);
  player.ControlChange(0, 75, 30, 0);  // the last value in a tick wins
  player.ControlChange(0, 76, 99, 0);  // not one of the six
  player.ControlChange(0, 69, 99, 0);
  const GlobalParams& g = player.global;
  EXPECT_EQ(g.waveform, 128);
  EXPECT_EQ(g.strength, kNoValue);
  EXPECT_EQ(g.lowpass, 2);
  EXPECT_EQ(g.shape, 11);
  EXPECT_EQ(g.decay, kNoValue);
  EXPECT_EQ(g.release, 30);
}

// A raw message does what the call it names does, on the channel of its status byte; one with
// a data byte of 0x80 or more, a status byte below 0x80 or a kind the machine cannot play does
// nothing.
TEST_F(NotePlayerTest, RawMessagesAreTheirCallsOnTheirChannel) {
  using Call = void (*)(NotePlayer&);
  const Call none = [](NotePlayer&) {};
  const struct {
    const char* why;
    uint8_t status, data1, data2;
    MessageEffect effect;
    Call same;  // the call it must equal, after the same notes (60 held on channels 0 and 15)
  } rows[] = {
      {"note on", 0x93, 64, 100, MessageEffect::kNow,
       [](NotePlayer& p) { p.NoteOn(3, 64, 100, 0); }},
      {"note on at velocity 0 ends the note", 0x9F, 60, 0, MessageEffect::kNow,
       [](NotePlayer& p) { p.NoteOff(15, 60, 0); }},
      {"note off, whatever its velocity", 0x80, 60, 64, MessageEffect::kNow,
       [](NotePlayer& p) { p.NoteOff(0, 60, 0); }},
      {"a sound controller", 0xB7, 74, 127, MessageEffect::kNow,
       [](NotePlayer& p) { p.ControlChange(7, 74, 127, 0); }},
      {"the pedal", 0xB0, 64, 127, MessageEffect::kNow,
       [](NotePlayer& p) { p.ControlChange(0, 64, 127, 0); }},
      {"all notes off", 0xBF, 123, 0, MessageEffect::kNow,
       [](NotePlayer& p) { p.ControlChange(15, 123, 0, 0); }},
      {"reset all controllers", 0xB0, 121, 0, MessageEffect::kNow,
       [](NotePlayer& p) { p.ControlChange(0, 121, 0, 0); }},
      {"volume", 0xB0, 7, 30, MessageEffect::kLater,
       [](NotePlayer& p) { p.ControlChange(0, 7, 30, 0); }},
      {"expression", 0xB1, 11, 30, MessageEffect::kLater,
       [](NotePlayer& p) { p.ControlChange(1, 11, 30, 0); }},
      {"another controller", 0xB0, 1, 90, MessageEffect::kNone, none},
      {"the controller after the six", 0xB0, 76, 90, MessageEffect::kNone, none},
      {"a data byte above 127", 0x90, 0x80 | 64, 100, MessageEffect::kNone, none},
      {"a velocity above 127", 0x90, 64, 0x80, MessageEffect::kNone, none},
      {"a controller value above 127", 0xB0, 70, 0xFF, MessageEffect::kNone, none},
      {"a data byte where the status belongs", 0x40, 64, 100, MessageEffect::kNone, none},
      {"key pressure", 0xA0, 60, 100, MessageEffect::kNone, none},
      {"program change", 0xC0, 5, 0, MessageEffect::kNone, none},
      {"channel pressure", 0xD0, 100, 0, MessageEffect::kNone, none},
      {"pitch bend", 0xE0, 0, 64, MessageEffect::kNone, none},
      {"a system message", 0xF8, 0, 0, MessageEffect::kNone, none},
  };
  NotePlayer raw;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(EffectOf(r.status, r.data1, r.data2), r.effect);
    Start(16);
    raw = player;
    for (NotePlayer* p : {&player, &raw}) {
      p->NoteOn(0, 60, 90, 0);
      p->NoteOn(15, 60, 90, 0);
      p->BeginTick();
    }
    raw.Message(r.status, r.data1, r.data2, 0);
    r.same(player);
    EXPECT_EQ(std::memcmp(raw.tracks, player.tracks, sizeof raw.tracks), 0);
    EXPECT_EQ(std::memcmp(&raw.global, &player.global, sizeof raw.global), 0);
    EXPECT_EQ(raw.HeldTracks(), player.HeldTracks());
    for (int32_t c = 0; c < kMidiChannels; ++c) {
      EXPECT_EQ(raw.channels[c].pedal, player.channels[c].pedal) << c;
      EXPECT_EQ(raw.channels[c].volume, player.channels[c].volume) << c;
      EXPECT_EQ(raw.channels[c].expression, player.channels[c].expression) << c;
    }
    // A later note on shows what the message left for it.
    raw.NoteOn(1, 67, 127, 0);
    player.NoteOn(1, 67, 127, 0);
    EXPECT_EQ(std::memcmp(raw.tracks, player.tracks, sizeof raw.tracks), 0);
  }
}

// Scripted ticks for the pedal and the channel stops: each tick's events, then the writes it
// must carry (track, note byte, Delay), and nothing else.
struct Event {
  char kind;  // 'n' note on (velocity 100), 'f' note off, 'c' controller
  int32_t channel;
  int32_t number;  // key or controller
  int32_t value;   // controller value
  int64_t offset;
};
struct Write {
  int32_t track;
  uint8_t note;
  uint8_t delay;
};
struct Tick {
  std::vector<Event> events;
  std::vector<Write> writes;
};
struct Scenario {
  const char* why;
  int32_t tracks;
  std::vector<Tick> ticks;
  int64_t stolen;
};

Event On(int32_t key, int32_t channel = 0) { return {'n', channel, key, 0, 0}; }
Event Off(int32_t key, int32_t channel = 0, int64_t offset = 0) {
  return {'f', channel, key, 0, offset};
}
Event Cc(int32_t controller, int32_t value, int32_t channel = 0, int64_t offset = 0) {
  return {'c', channel, controller, value, offset};
}
constexpr int32_t kPedal = 64;
// Note bytes: MIDI 60 = 0x51, 62 = 0x53, 64 = 0x55. An offset of 450 frames is Delay 10.

class ScenarioTest : public NotePlayerTest {
 protected:
  void PlayScenarios(const std::vector<Scenario>& scenarios) {
    for (const Scenario& sc : scenarios) {
      SCOPED_TRACE(sc.why);
      Start(sc.tracks);
      Play(sc);
    }
  }
  void Play(const Scenario& sc) {
    for (size_t i = 0; i < sc.ticks.size(); ++i) {
      SCOPED_TRACE("tick " + std::to_string(i));
      if (i > 0) player.BeginTick();
      for (const Event& e : sc.ticks[i].events) {
        if (e.kind == 'n') player.NoteOn(e.channel, e.number, 100, e.offset);
        if (e.kind == 'f') player.NoteOff(e.channel, e.number, e.offset);
        if (e.kind == 'c') player.ControlChange(e.channel, e.number, e.value, e.offset);
      }
      std::vector<Write> got;
      for (int32_t t = 0; t < kVoices; ++t) {
        const TrackParams& p = player.tracks[t];
        if (p.note != kNoNote) got.push_back({t, p.note, p.delay});
      }
      ASSERT_EQ(got.size(), sc.ticks[i].writes.size());
      for (size_t w = 0; w < got.size(); ++w) {
        EXPECT_EQ(got[w].track, sc.ticks[i].writes[w].track);
        EXPECT_EQ(got[w].note, sc.ticks[i].writes[w].note);
        EXPECT_EQ(got[w].delay, sc.ticks[i].writes[w].delay);
      }
    }
    EXPECT_EQ(player.stats.stolen, sc.stolen);
  }
};

TEST_F(ScenarioTest, TheSustainPedalHoldsNotesUntilItIsReleased) {
  const std::vector<Scenario> scenarios = {
      {"a note off while the pedal is down waits for the pedal to go up",
       16,
       {{{Cc(kPedal, 127), On(60)}, {{0, 0x51, 0}}},
        {{Off(60)}, {}},
        {{Cc(kPedal, 0, 0, 450)}, {{0, kNoteOff, 10}}}},
       0},
      {"64 is down, 63 is up",
       16,
       {{{Cc(kPedal, 64), On(60)}, {{0, 0x51, 0}}},
        {{Off(60)}, {}},
        {{Cc(kPedal, 63)}, {{0, kNoteOff, 0}}}},
       0},
      {"a note the pedal holds, struck again, restarts on its own track; its key is then down",
       16,
       {{{Cc(kPedal, 127), On(60), On(64)}, {{0, 0x51, 0}, {1, 0x55, 0}}},
        {{Off(60), Off(64)}, {}},
        {{On(60)}, {{0, 0x51, 0}}},
        {{Cc(kPedal, 0)}, {{1, kNoteOff, 0}}},
        {{Off(60)}, {{0, kNoteOff, 0}}}},
       0},
      {"a note still held by its key is not ended by the pedal going up",
       16,
       {{{Cc(kPedal, 127), On(60)}, {{0, 0x51, 0}}},
        {{Cc(kPedal, 0)}, {}},
        {{Off(60)}, {{0, kNoteOff, 0}}}},
       0},
      {"the pedal of one channel holds only that channel's notes",
       16,
       {{{Cc(kPedal, 127, 1), On(60, 0), On(62, 1)}, {{0, 0x51, 0}, {1, 0x53, 0}}},
        {{Off(60, 0), Off(62, 1)}, {{0, kNoteOff, 0}}},
        {{Cc(kPedal, 0, 1)}, {{1, kNoteOff, 0}}}},
       0},
      {"a note the pedal holds, stolen, is owed no note off: the next off of its key is real",
       1,
       {{{Cc(kPedal, 127), On(60)}, {{0, 0x51, 0}}},
        {{Off(60)}, {}},
        {{On(62)}, {{0, 0x53, 0}}},
        {{Cc(kPedal, 0), On(60)}, {{0, 0x51, 0}}},
        {{Off(60)}, {{0, kNoteOff, 0}}}},
       2},
      {"the pedal going up in the tick of the note-on ends the note at the next tick",
       16,
       {{{Cc(kPedal, 127), On(60), Off(60), Cc(kPedal, 0)}, {{0, 0x51, 0}}},
        {{}, {{0, kNoteOff, 0}}}},
       0},
  };
  PlayScenarios(scenarios);
}

// Reset all controllers (121) lifts the pedal of its channel: the notes it held end there.
TEST_F(ScenarioTest, ResetAllControllersLiftsThePedal) {
  const std::vector<Scenario> scenarios = {
      {"the held note ends at the reset",
       16,
       {{{Cc(kPedal, 127), On(60), On(62)}, {{0, 0x51, 0}, {1, 0x53, 0}}},
        {{Off(60)}, {}},
        {{Cc(121, 0, 0, 450)}, {{0, kNoteOff, 10}}},
        {{Off(62)}, {{1, kNoteOff, 0}}}},
       0},
      {"a reset on another channel leaves the pedal down",
       16,
       {{{Cc(kPedal, 127), On(60)}, {{0, 0x51, 0}}},
        {{Off(60), Cc(121, 0, 1)}, {}},
        {{Cc(kPedal, 0)}, {{0, kNoteOff, 0}}}},
       0},
      {"after the reset a note off ends its note at once",
       16,
       {{{Cc(kPedal, 127), Cc(121, 0), On(60)}, {{0, 0x51, 0}}}, {{Off(60)}, {{0, kNoteOff, 0}}}},
       0},
  };
  PlayScenarios(scenarios);
}

// All sound off (120) and all notes off (123) end the notes of their channel only, those the
// pedal holds among them; a note started in the same tick ends at the next.
TEST_F(ScenarioTest, AllNotesOffAndAllSoundOffStopTheirChannel) {
  const std::vector<Scenario> scenarios = {
      {"all notes off on channel 1 of two",
       16,
       {{{On(60, 0), On(62, 1), On(64, 0)}, {{0, 0x51, 0}, {1, 0x53, 0}, {2, 0x55, 0}}},
        {{Cc(123, 0, 0, 450)}, {{0, kNoteOff, 10}, {2, kNoteOff, 10}}},
        {{Cc(120, 0, 1)}, {{1, kNoteOff, 0}}}},
       0},
      {"all sound off ends a note the pedal holds",
       16,
       {{{Cc(kPedal, 127), On(60)}, {{0, 0x51, 0}}},
        {{Off(60)}, {}},
        {{Cc(120, 0)}, {{0, kNoteOff, 0}}},
        {{Cc(kPedal, 0)}, {}}},
       0},
      {"a note started in the tick of the stop ends at the next tick",
       16,
       {{{On(60), Cc(123, 0)}, {{0, 0x51, 0}}}, {{}, {{0, kNoteOff, 0}}}},
       0},
      {"after a stolen note and all notes off, the stolen key played again is owed no off: "
       "its release ends it and nothing stays held",
       1,
       {{{On(60)}, {{0, 0x51, 0}}},
        {{On(62)}, {{0, 0x53, 0}}},
        {{Cc(123, 0)}, {{0, kNoteOff, 0}}},
        {{On(60)}, {{0, 0x51, 0}}},
        {{Off(60)}, {{0, kNoteOff, 0}}}},
       1},
  };
  PlayScenarios(scenarios);
}

// Volume and expression scale the velocity of later note-ons on their channel:
// v * (volume / 127) * (expression / 127), rounded, then onto the machine's 1..128. A song's
// channels start at General MIDI's volume 100, a live instrument's at 127. Reset all
// controllers brings expression back to 127 and keeps the volume.
TEST_F(NotePlayerTest, VolumeAndExpressionScaleLaterNotesOnTheirChannel) {
  constexpr uint8_t kSong = kGeneralMidiVolume;
  constexpr uint8_t kLive = kMidiDataMax;
  const struct {
    const char* why;
    uint8_t startVolume;
    std::vector<Event> before;  // controllers sent before the note
    int32_t channel;
    int32_t velocity;
    uint8_t velocityByte;
  } rows[] = {
      // 127 * 100/127 = 100, then 1 + 99 * 127/126 = 100.8: 101.
      {"General MIDI's volume 100 until a song sets it", kSong, {}, 0, 127, 101},
      {"a live instrument plays the velocity as it is", kLive, {}, 0, 127, 128},
      // 127 * 127/127 * 127/127 = 127: full velocity.
      {"volume 127 plays the velocity as it is", kSong, {Cc(7, 127)}, 0, 127, 128},
      // 100 * 64/127 * 127/127 = 50.4: 50, then 1 + 49 * 127/126 = 50.4: 50.
      {"volume 64", kSong, {Cc(7, 64)}, 0, 100, 50},
      {"volume 64 live", kLive, {Cc(7, 64)}, 0, 100, 50},
      // 100 * 100/127 * 64/127 = 39.7: 40, then 1 + 39 * 127/126 = 40.3: 40.
      {"expression 64 under the default volume", kSong, {Cc(11, 64)}, 0, 100, 40},
      // 10 * 1/127 = 0.08: at least 1.
      {"a level that would round to 0 plays at velocity 1", kSong, {Cc(7, 1)}, 0, 10, 1},
      {"volume 0 too", kSong, {Cc(7, 0)}, 0, 127, 1},
      // Channel 2 keeps the default: 127 * 100/127 = 100, as the first row.
      {"another channel's volume leaves this one alone", kSong, {Cc(7, 10, 1)}, 2, 127, 101},
      {"reset all controllers brings expression back", kLive, {Cc(11, 3), Cc(121, 0)}, 0, 127, 128},
      {"reset all controllers keeps the volume", kLive, {Cc(7, 64), Cc(121, 0)}, 0, 100, 50},
      {"reset all controllers on another channel leaves this one's expression",
       kLive,
       {Cc(11, 64), Cc(121, 0, 1)},
       0,
       127,
       65},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Start(16, r.startVolume);
    for (const Event& e : r.before) player.ControlChange(e.channel, e.number, e.value, 0);
    player.NoteOn(r.channel, 60, r.velocity, 0);
    EXPECT_EQ(player.tracks[0].velocity, r.velocityByte);
  }
  // A change reaches only the notes after it.
  Start(16, kSong);
  player.ControlChange(0, 7, 127, 0);
  player.NoteOn(0, 60, 127, 0);
  player.ControlChange(0, 7, 64, 0);
  EXPECT_EQ(player.tracks[0].velocity, 128);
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
