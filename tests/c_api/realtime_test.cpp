// Which of the C interface's calls an audio thread may make: those the header names real-time
// safe neither touch the heap nor take a lock (counted on this thread while each runs); the
// constructors, songs and players may, and the watch must see them do it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "c_api/vornelle.h"
#include "heap_watch.h"
#include "lock_watch.h"
#include "support/midi_bytes.h"

namespace {

// Measures what single calls of the C interface do to the heap and to locks on the calling thread.
// Watch runs one call between the starts and stops of both watches and returns the two counts as
// Calls. Tests build their objects, buffers and tables of std::function before watching, so that
// only the call itself is counted. One test expects zeros from the real-time calls, one proves
// that the watches do count, and one covers a player's reads and the count queries.
struct Calls {
  int64_t heap;
  int64_t locks;
};

// The heap watch starts last and stops first, so it spans little more than the call. Its count is
// kept in a local before the lock watch stops, which fixes the order of the two stops.
Calls Watch(const std::function<void()>& call) {
  StartLockWatch();
  StartHeapWatch();
  call();
  const int64_t heap = StopHeapWatch();
  return {heap, StopLockWatch()};
}

std::vector<uint8_t> OneNote() {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).End();
  return MidiFile(0, 96, {t});
}

TEST(RealTime, TheRealTimeCallsNeitherAllocateNorLock) {
  VornelleSynth* synth = vornelle_create(48000);
  ASSERT_NE(synth, nullptr);
  VornellePeriod* period = vornelle_period_create();
  ASSERT_NE(period, nullptr);
  // Sized before any watch starts: a vector growing inside a watched call would be counted against
  // that call.
  std::vector<float> out(48000);
  char text[64];
  // The rows share one synth and run from top to bottom, so their order matters: notes and
  // controllers come before the first render, which then has messages to work through, and the
  // reset is followed by a render of its own.
  const struct {
    const char* call;
    std::function<void()> run;
  } rows[] = {
      {"vornelle_note_on", [&] { vornelle_note_on(synth, 60, 100); }},
      {"vornelle_midi", [&] { vornelle_midi(synth, 0x91, 64, 90, 100); }},
      {"vornelle_midi, a controller", [&] { vornelle_midi(synth, 0xB0, 74, 30, 200); }},
      {"vornelle_controller", [&] { vornelle_controller(synth, 64, 127); }},
      {"vornelle_set_param", [&] { vornelle_set_param(synth, 3, 90); }},
      {"vornelle_render_into, many messages",
       [&] { vornelle_render_into(synth, out.data(), 48000); }},
      {"vornelle_note_off", [&] { vornelle_note_off(synth, 60); }},
      {"vornelle_render", [&] { vornelle_render(synth, 4096); }},
      {"vornelle_stop_all", [&] { vornelle_stop_all(synth); }},
      {"vornelle_value_text_into, Decay",
       [&] { vornelle_value_text_into(synth, 4, 64, text, 64); }},
      {"vornelle_value_text_into, Shape",
       [&] { vornelle_value_text_into(synth, 3, 64, text, 64); }},
      {"vornelle_value_text_into, Waveform",
       [&] { vornelle_value_text_into(synth, 0, 64, text, 64); }},
      {"vornelle_param_text, Release", [&] { vornelle_param_text(5, 127, 96000, text, 64); }},
      {"vornelle_reset", [&] { vornelle_reset(synth); }},
      {"vornelle_render_into after the reset",
       [&] { vornelle_render_into(synth, out.data(), 4800); }},
      {"vornelle_error_text", [&] { vornelle_error_text(VORNELLE_ERROR_SONG); }},
      // The tables and facts a control surface reads while it plays.
      {"vornelle_output", [&] { vornelle_output(synth); }},
      {"the parameter table",
       [&] {
         vornelle_param_name(2);
         vornelle_param_description(2);
         vornelle_param_min(2);
         vornelle_param_max(2);
         vornelle_param_default(2);
       }},
      {"the controller scaling",
       [&] {
         vornelle_controller_byte(3, 100);
         vornelle_midi_param(0xB0, 73);
       }},
      {"the presets",
       [&] {
         vornelle_preset_name(1);
         vornelle_preset_value(1, 3);
       }},
      {"the version and sizes",
       [&] {
         vornelle_version();
         vornelle_version_number();
         vornelle_full_scale();
         vornelle_max_frames();
         vornelle_song_max_bytes();
       }},
      {"vornelle_value_text", [&] { vornelle_value_text(synth, 5, 10); }},
      {"vornelle_period_compute", [&] { vornelle_period_compute(period, 10, 100, 60, 40); }},
      {"a refusal and its words",
       [&] {
         // A refused call, as 9 is past the last parameter. Keeping the words for vornelle_problem
         // must not allocate either, so both calls share one watch.
         vornelle_set_param(synth, 9, 0);
         vornelle_problem();
       }},
  };
  for (const auto& r : rows) {
    // The counts are taken before the checks, since a failing EXPECT builds its message on the
    // heap.
    const Calls c = Watch(r.run);
    EXPECT_EQ(c.heap, 0) << r.call << " touched the heap";
    EXPECT_EQ(c.locks, 0) << r.call << " took a lock";
  }
  vornelle_period_destroy(period);
  vornelle_destroy(synth);
}

// The watch itself: it sees a heap call and a lock where there is one, so the zeros above
// mean something. The calls the header says may allocate do.
TEST(RealTime, TheWatchSeesTheCallsThatAllocateAndLock) {
  std::mutex mutex;
  const Calls locked = Watch([&] { std::lock_guard<std::mutex> hold(mutex); });
  // Where the lock watch can't count, this check is skipped, and a lock count of 0 in the other
  // tests then proves nothing. The heap checks below run either way.
  if (LockWatchCounts()) {
    EXPECT_GE(locked.locks, 1) << "a std::mutex went unseen";
  }

  const std::vector<uint8_t> song = OneNote();
  const int32_t size = static_cast<int32_t>(song.size());
  // Each pointer is set by one row and released by the next, through the references the lambdas
  // hold, so the rows must stay in pairs and in this order.
  VornellePlayer* player = nullptr;
  VornelleSynth* synth = nullptr;
  VornelleSong* loaded = nullptr;
  const struct {
    const char* call;
    std::function<void()> run;
  } rows[] = {
      {"vornelle_create", [&] { synth = vornelle_create(44100); }},
      {"vornelle_destroy", [&] { vornelle_destroy(synth); }},
      {"vornelle_song_load", [&] { loaded = vornelle_song_load(song.data(), size, 0xFFFF); }},
      {"vornelle_song_free", [&] { vornelle_song_free(loaded); }},
      {"vornelle_player_open",
       [&] { player = vornelle_player_open(song.data(), size, nullptr, nullptr); }},
      {"vornelle_player_close", [&] { vornelle_player_close(player); }},
  };
  // The rows that release an object must count above 0 too, so the heap watch has to see frees as
  // well as allocations.
  for (const auto& r : rows) EXPECT_GT(Watch(r.run).heap, 0) << r.call;
}

// A player's reads only render: the allocations are all at its open. Its counts and a song's,
// and the settings' defaults and ranges, are reads of a few numbers.
TEST(RealTime, APlayersReadsAndTheCountsNeitherAllocateNorLock) {
  const std::vector<uint8_t> song = OneNote();
  VornellePlayer* player =
      vornelle_player_open(song.data(), static_cast<int32_t>(song.size()), nullptr, nullptr);
  ASSERT_NE(player, nullptr) << vornelle_problem();
  std::vector<float> out(4096);
  // Starts at 1 only to enter the loop. Each read gets a watch of its own, including the last one,
  // which returns 0 at the end of the song.
  int64_t got = 1;
  while (got > 0) {
    const Calls c = Watch([&] { got = vornelle_player_read(player, out.data(), 4096); });
    EXPECT_EQ(c.heap, 0);
    EXPECT_EQ(c.locks, 0);
  }
  // Loaded outside any watch, since loading allocates; only the queries below must not.
  VornelleSong* loaded = vornelle_song_load(song.data(), static_cast<int32_t>(song.size()), 0xFFFF);
  ASSERT_NE(loaded, nullptr) << vornelle_problem();
  // One watch covers all these calls, so a failure doesn't tell which of them it was. The settings
  // and the range live on the stack and add nothing to the heap count.
  const Calls counts = Watch([&] {
    vornelle_player_count(player, VORNELLE_COUNT_PLAYED);
    vornelle_player_count(player, VORNELLE_COUNT_PITCH_BENDS);
    vornelle_player_frames(player);
    vornelle_player_bound(player);
    vornelle_player_seconds(player);
    vornelle_song_played(loaded);
    vornelle_song_tracks(loaded);
    vornelle_song_left_out(loaded, VORNELLE_LEFT_OUT_NOTES);
    vornelle_song_seconds(loaded);
    VornelleSongSettings settings;
    vornelle_song_settings_init(&settings, sizeof settings);
    double lowest;
    double highest;
    vornelle_song_setting_range(VORNELLE_SETTING_BPM, &lowest, &highest);
  });
  EXPECT_EQ(counts.heap, 0);
  EXPECT_EQ(counts.locks, 0);
  vornelle_song_free(loaded);
  vornelle_player_close(player);
}

}  // namespace
