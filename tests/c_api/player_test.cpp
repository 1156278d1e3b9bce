// The C interface's players against the command-line renderer: the same float samples and the
// same length for every setting, however the caller cuts its reads; the counts as it goes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "c_api/vornelle.h"
#include "render_run.h"
#include "support/midi_bytes.h"

namespace {

// Checks the pull player in two ways: bit for bit against files written by the command-line
// renderer, and against the push render of the same song through a callback. Songs come from the
// demo file or are built in memory as MIDI bytes, and one VornelleSongSettings carries the options
// to the player. ReadAll drains a player in pieces of a chosen size, and SameBits compares the
// result. A player's frame and note counts follow what has been read so far, so the tests drain
// it, or stop at a chosen frame, before they look at them.
constexpr int kPpqn = 96;

// Notes on channels 1, 3 and 10 (the drums), the last one held to the song's end, so that the
// channel choice, the tail and a release cut by the tail's end all show.
std::vector<uint8_t> ThreeChannels() {
  // The first argument is the wait in ticks since the event before, and channels count from 0, so
  // 9 is channel 10. The waits add up to 48 + 48 + 96 = 192 ticks, which is two beats at 96 ticks
  // a beat.
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOn(0, 9, 36, 120).NoteOn(kPpqn / 2, 2, 67, 90);
  t.NoteOff(kPpqn / 2, 9, 36).NoteOff(0, 0, 60).NoteOn(0, 0, 72, 127);
  t.NoteOff(kPpqn, 2, 67).NoteOff(0, 0, 72).End();
  return MidiFile(0, kPpqn, {t});
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  const std::string text = Slurp(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

struct Case {
  const char* why;
  const char* song;  // "demo" or "three"
  // A rate of 0 marks the row without settings: the renderer then gets none of the rate, tempo,
  // tick and tail options, and the player is opened with NULL settings.
  int32_t rate;
  double bpm;
  int32_t tpb;
  double tail;
  // One bit for each channel, the lowest for channel 1: 0x0004 is channel 3 alone, and 0xFDFF is
  // all but channel 10. Rows with 0xFDFF give the renderer no channel list, so they rely on its
  // default leaving out the same channel.
  int32_t channels;
  const char* channelList;  // the renderer's option for `channels`
  uint8_t globals[6];       // all 0: the defaults
};

// clang-format off
const Case kCases[] = {
    {"the defaults (no settings)", "demo", 0, 0, 0, 0, 0, nullptr, {}},
    {"the lowest rate, tempo and tick count: long ticks", "demo", 8000, 16, 1, 10, 0xFDFF, nullptr, {}},
    {"all channels, the drums too", "demo", 44100, 125, 4, 10, 0xFFFF, "1-16", {}},
    {"the highest rate, tempo and tick count; a tail cut while sounding", "three", 192000, 500, 32, 0.25, 0xFDFF, nullptr, {40, 60, 50, 90, 100, 127}},
    {"one channel; no tail", "three", 48000, 125, 4, 0, 0x0004, "3", {}},
    {"an odd rate and tempo", "three", 22051, 97.3, 3, 600, 0xFFFF, "1-16", {128, 128, 2, 128, 0, 0}},
};
// clang-format on

class PlayerVsRenderer : public RenderRun {
 protected:
  // The renderer's float samples for the case at its own gain.
  Audio Rendered(const Case& c, const std::string& song) {
    // The samples are compared bit for bit, so the file has to hold floats; an integer format
    // would round them.
    std::vector<std::string> args = {song, "-o",       Path("out.wav"), "--gain",
                                     "0",  "--format", "wavfloat"};
    // std::to_string writes six decimals, so 97.3 goes out as 97.300000 and reads back as the same
    // double. A tempo or tail with more decimals would reach the renderer rounded, and the player
    // unrounded.
    if (c.rate != 0) {
      for (const std::string& a :
           {std::string("--rate"), std::to_string(c.rate), std::string("--bpm"),
            std::to_string(c.bpm), std::string("--tpb"), std::to_string(c.tpb),
            std::string("--tail"), std::to_string(c.tail)})
        args.push_back(a);
    }
    if (c.channelList != nullptr) {
      args.push_back("--channels");
      args.push_back(c.channelList);
    }
    // The third value alone tells whether a row sets the globals, here and in Settings. A row that
    // sets others but leaves this one 0 would run with the defaults on both sides.
    if (c.globals[2] != 0) {
      // The option names come from the parameter table, so the order of globals has to be the
      // table's order.
      for (int32_t i = 0; i < vornelle_param_count(); ++i) {
        std::string name = vornelle_param_name(i);
        // std::tolower is undefined for negative values other than EOF, and a plain char can be
        // negative, so it passes through unsigned char first.
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        args.push_back("--" + name);
        args.push_back(std::to_string(c.globals[i]));
      }
    }
    const Outcome r = Render(args);
    // ASSERT_EQ can't be used in a function that returns a value. After a failed run this goes on,
    // and the caller stops if no samples came back.
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadAudio(Path("out.wav"));
  }

  static VornelleSongSettings Settings(const Case& c) {
    VornelleSongSettings s;
    // Init comes first, as it fills in the defaults; the globals keep them when the case sets
    // none.
    EXPECT_EQ(vornelle_song_settings_init(&s, sizeof s), VORNELLE_OK);
    s.rate = c.rate;
    s.bpm = c.bpm;
    s.ticks_per_beat = c.tpb;
    s.tail_seconds = c.tail;
    s.channels = c.channels;
    if (c.globals[2] != 0) std::memcpy(s.globals, c.globals, sizeof s.globals);
    return s;
  }
};

// Drains the player and returns all its samples, one float a frame. With a piece of 4, a song of
// 10 frames comes as 4, 4 and 2, and one of 8 as 4, 4 and 0; both ways out of the loop are needed.
// The piece must be above 0, since a read of 0 frames returns 0 and would look like the end.
std::vector<float> ReadAll(VornellePlayer* player, int64_t piece) {
  std::vector<float> out;
  std::vector<float> buffer(static_cast<size_t>(piece));
  for (;;) {
    const int64_t n = vornelle_player_read(player, buffer.data(), piece);
    EXPECT_GE(n, 0) << vornelle_problem();
    // A refusal ends the loop too, so a failing player can't keep the test running forever.
    if (n <= 0) break;
    // Fewer than asked only at the end.
    if (n < piece) {
      // This extra read uses the buffer whose n frames are not yet appended, so a read at the end
      // must also leave the buffer alone.
      EXPECT_EQ(vornelle_player_read(player, buffer.data(), piece), 0);
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    if (n < piece) break;
  }
  return out;
}

// Stricter than comparing floats with ==: 0.0 and -0.0 differ here, and a NaN equals the same NaN.
// The sizes are compared first, so memcmp can't run past the shorter vector.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(PlayerVsRenderer, GivesTheRenderersSamplesAndLengthHoweverItIsRead) {
  const std::string demo = VORNELLE_DEMO_SONG;
  const std::string three = Write("three.mid", ThreeChannels());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const bool isDemo = std::string(c.song) == "demo";
    const Audio expected = Rendered(c, isDemo ? demo : three);
    ASSERT_FALSE(expected.samples.empty());
    const std::vector<uint8_t> bytes = isDemo ? ReadFile(demo) : ThreeChannels();
    const VornelleSongSettings settings = Settings(c);
    // The renderer runs once for a case, and a fresh player is opened for each piece size, since
    // reading uses a player up. The sizes go from single frames, through 7, which fits no round
    // block, to 100000 in one call.
    for (int64_t piece : {int64_t{1}, int64_t{7}, int64_t{4096}, int64_t{100000}}) {
      SCOPED_TRACE(piece);
      int32_t error = 99;
      VornellePlayer* player =
          vornelle_player_open(bytes.data(), static_cast<int32_t>(bytes.size()),
                               c.rate == 0 ? nullptr : &settings, &error);
      ASSERT_NE(player, nullptr) << vornelle_problem();
      EXPECT_EQ(error, VORNELLE_OK);
      // Taken before the first read: the bound has to hold before anything has been rendered, so
      // that a caller can size its buffer by it.
      const int64_t bound = vornelle_player_bound(player);
      const std::vector<float> got = ReadAll(player, piece);
      EXPECT_EQ(got.size(), expected.samples.size());
      EXPECT_TRUE(SameBits(got, expected.samples));
      EXPECT_EQ(vornelle_player_frames(player), static_cast<int64_t>(got.size()));
      EXPECT_LE(vornelle_player_frames(player), bound);
      vornelle_player_close(player);
    }
  }
}

// The tail's end is the bound: a release still sounding there is cut at exactly that frame.
TEST(Player, ARenderCutAtTheTailsEndIsExactlyAsLongAsTheBound) {
  const std::vector<uint8_t> bytes = ThreeChannels();
  VornelleSongSettings s;
  ASSERT_EQ(vornelle_song_settings_init(&s, sizeof s), VORNELLE_OK);
  s.globals[5] = 127;  // the longest Release
  for (double tail : {0.0, 0.1, 1.0}) {
    s.tail_seconds = tail;
    VornellePlayer* player =
        vornelle_player_open(bytes.data(), static_cast<int32_t>(bytes.size()), &s, nullptr);
    ASSERT_NE(player, nullptr) << vornelle_problem();
    // The song lasts two beats at the file's 120 bpm: 1 s.
    EXPECT_DOUBLE_EQ(vornelle_player_seconds(player), 1.0);
    const int64_t bound = vornelle_player_bound(player);
    // One second of song plus the tail at 44100 Hz: 44100, 48510 and 88200 frames for the three
    // tails.
    EXPECT_EQ(bound, 44100 + static_cast<int64_t>(tail * 44100)) << tail;
    ReadAll(player, 4096);
    EXPECT_EQ(vornelle_player_frames(player), bound) << tail;
    vornelle_player_close(player);
  }
}

// The callback of the push render: user is the vector that collects the samples, and each call
// appends its block. It returns 0 each time, and the render is expected to run to its end with
// VORNELLE_OK.
int32_t Keep(void* user, const float* samples, int32_t count) {
  auto* out = static_cast<std::vector<float>*>(user);
  out->insert(out->end(), samples, samples + count);
  return 0;
}

// The pull form and the push form are one loop: the same samples (scaled) and counts.
TEST(Player, EqualsTheSongRenderAndItsCounts) {
  const std::vector<uint8_t> bytes = ReadFile(VORNELLE_DEMO_SONG);
  const int32_t size = static_cast<int32_t>(bytes.size());
  VornelleSongSettings s;
  ASSERT_EQ(vornelle_song_settings_init(&s, sizeof s), VORNELLE_OK);
  // A song takes its channels at load and the other settings at render, while the player takes
  // them all at open. Both get them from s, so they can't drift apart.
  VornelleSong* song = vornelle_song_load(bytes.data(), size, s.channels);
  ASSERT_NE(song, nullptr) << vornelle_problem();
  std::vector<float> pushed;
  ASSERT_EQ(vornelle_song_render(song, s.rate, s.bpm, s.ticks_per_beat, s.tail_seconds, s.globals,
                                 Keep, &pushed),
            VORNELLE_OK);
  VornellePlayer* player = vornelle_player_open(bytes.data(), size, &s, nullptr);
  ASSERT_NE(player, nullptr) << vornelle_problem();
  std::vector<float> pulled = ReadAll(player, 1000);
  ASSERT_EQ(pulled.size(), pushed.size());
  // Dividing by 32768, a power of two, only changes a float's exponent. Normal values lose no
  // bits, so the comparison can still be exact.
  for (float& x : pushed) x /= 32768.0f;
  EXPECT_TRUE(SameBits(pulled, pushed));
  // Pairs each of the player's count numbers with the song's own call for it. The song's values
  // are read here, after its render, and the player has been drained by then.
  const struct {
    int32_t what;
    double expected;
  } counts[] = {
      {VORNELLE_COUNT_TRACKS, static_cast<double>(vornelle_song_tracks(song))},
      {VORNELLE_COUNT_PLAYED, vornelle_song_played(song)},
      {VORNELLE_COUNT_SKIPPED, vornelle_song_skipped(song)},
      {VORNELLE_COUNT_STOLEN, vornelle_song_stolen(song)},
      {VORNELLE_COUNT_LEFT_OUT_NOTES, vornelle_song_left_out(song, VORNELLE_LEFT_OUT_NOTES)},
      {VORNELLE_COUNT_PITCH_BENDS, vornelle_song_left_out(song, VORNELLE_LEFT_OUT_PITCH_BENDS)},
      {VORNELLE_COUNT_PROGRAM_CHANGES,
       vornelle_song_left_out(song, VORNELLE_LEFT_OUT_PROGRAM_CHANGES)},
      {VORNELLE_COUNT_AFTERTOUCH, vornelle_song_left_out(song, VORNELLE_LEFT_OUT_AFTERTOUCH)},
  };
  for (const auto& c : counts)
    EXPECT_EQ(vornelle_player_count(player, c.what), c.expected) << c.what;
  // The renderer's summary of the demo: 161 played, its 32 drum notes left out.
  EXPECT_EQ(vornelle_player_count(player, VORNELLE_COUNT_PLAYED), 161);
  // Fixed numbers as well, because the table above would still pass if both forms miscounted
  // alike.
  EXPECT_EQ(vornelle_player_count(player, VORNELLE_COUNT_LEFT_OUT_NOTES), 32);
  EXPECT_DOUBLE_EQ(vornelle_player_seconds(player), vornelle_song_seconds(song));
  vornelle_player_close(player);
  vornelle_song_free(song);
}

// A caller that stops reading early sees what was played up to there. A note counts when the
// tick it falls in begins: the ticks at the default 125 bpm and 4 ticks a beat are 5292 frames.
TEST(Player, CountsWhatItPlayedWhenReadingStopsEarly) {
  TrackBytes t;  // at 120 bpm: notes at 0 s and 0.5 s (frame 22050, in the tick from 21168)
  t.NoteOn(0, 0, 60, 100).NoteOn(kPpqn, 0, 64, 100).NoteOff(kPpqn, 0, 60).NoteOff(0, 0, 64).End();
  const std::vector<uint8_t> bytes = MidiFile(0, kPpqn, {t});
  // Reading 21168 frames takes 0 to 21167, just short of the fifth tick (4 * 5292 = 21168). One
  // frame more begins that tick and counts its note, though the note's own time is 22050.
  const struct {
    int64_t frames;  // read at 44100
    double played;
  } rows[] = {{0, 0}, {1, 1}, {21168, 1}, {21169, 2}};
  for (const auto& r : rows) {
    VornellePlayer* player =
        vornelle_player_open(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, nullptr);
    ASSERT_NE(player, nullptr) << vornelle_problem();
    // One element more than is read, so that the row of 0 frames still passes a real buffer.
    std::vector<float> out(static_cast<size_t>(r.frames) + 1);
    EXPECT_EQ(vornelle_player_read(player, out.data(), r.frames), r.frames);
    EXPECT_EQ(vornelle_player_frames(player), r.frames);
    EXPECT_EQ(vornelle_player_count(player, VORNELLE_COUNT_PLAYED), r.played) << r.frames;
    EXPECT_EQ(vornelle_player_count(player, VORNELLE_COUNT_TRACKS), 2) << "known at open";
    vornelle_player_close(player);
  }
}

TEST(Player, RefusesWhatItCannotRead) {
  const std::vector<uint8_t> bytes = ThreeChannels();
  VornellePlayer* player =
      vornelle_player_open(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, nullptr);
  ASSERT_NE(player, nullptr) << vornelle_problem();
  float out[4];
  // The calls return integers or doubles, and std::function<double()> takes both, so one table
  // serves. The lambdas hold references to player and out, so the player must stay open until the
  // loop is done. Words are matched as a part of the message only.
  const struct {
    const char* why;
    std::function<double()> call;
    const char* words;
  } rows[] = {
      {"read NULL", [&] { return vornelle_player_read(nullptr, out, 4); }, "no player"},
      {"read -1 frames", [&] { return vornelle_player_read(player, out, -1); }, "frames -1"},
      {"read into NULL", [&] { return vornelle_player_read(player, nullptr, 4); }, "no output"},
      {"bound of NULL", [&] { return vornelle_player_bound(nullptr); }, "no player"},
      {"frames of NULL", [&] { return vornelle_player_frames(nullptr); }, "no player"},
      {"seconds of NULL", [&] { return vornelle_player_seconds(nullptr); }, "no player"},
      {"count of NULL", [&] { return vornelle_player_count(nullptr, 0); }, "no player"},
      {"count -1", [&] { return vornelle_player_count(player, -1); }, "count -1 is outside 0..7"},
      {"count 8", [&] { return vornelle_player_count(player, 8); }, "count 8"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.call(), VORNELLE_ERROR_ARGUMENT) << r.why;
    EXPECT_NE(std::string(vornelle_problem()).find(r.words), std::string::npos)
        << r.why << ": " << vornelle_problem();
  }
  EXPECT_EQ(vornelle_player_read(player, nullptr, 0), 0) << "0 frames need no buffer";
  vornelle_player_close(player);
  vornelle_player_close(nullptr);
}

}  // namespace
