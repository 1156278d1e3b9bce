// The C interface's songs as several bindings use them at once: renders at several rates on
// several threads, each as it renders alone, and the counts of a render its callback stopped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "c_api/vornelle.h"
#include "support/midi_bytes.h"

namespace {

constexpr int kPpqn = 96;
const uint8_t kDefaults[6] = {0, 128, 129, 32, 32, 32};
// A plain sine (Strength 0, Lowpass 2): any change of the pitch scale moves every sample.
const uint8_t kSine[6] = {0, 0, 2, 32, 128, 32};

// Two notes half a second apart at the file's default 120 bpm, each held for a second.
std::vector<uint8_t> TwoNotes() {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOn(kPpqn, 0, 64, 100).NoteOff(kPpqn, 0, 60).NoteOff(kPpqn, 0, 64);
  t.End();
  return MidiFile(0, kPpqn, {t});
}

int32_t Keep(void* user, const float* samples, int32_t count) {
  auto* out = static_cast<std::vector<float>*>(user);
  out->insert(out->end(), samples, samples + count);
  return 0;
}

std::vector<float> RenderAlone(const std::vector<uint8_t>& file, int32_t rate) {
  VornelleSong* song = vornelle_song_load(file.data(), static_cast<int32_t>(file.size()), 0xFFFF);
  EXPECT_NE(song, nullptr) << vornelle_problem();
  std::vector<float> out;
  EXPECT_EQ(vornelle_song_render(song, rate, 125, 4, 0.5, kSine, Keep, &out), VORNELLE_OK);
  vornelle_song_free(song);
  return out;
}

// Each song's machine keeps its own tuning: a render started at another rate on another thread
// once retuned the voices of every song playing.
TEST(SongThreads, SongsAtTwoRatesOnTwoThreadsEachRenderAsAlone) {
  const std::vector<uint8_t> file = TwoNotes();
  const int32_t rates[] = {44100, 48000};
  std::vector<float> alone[2];
  for (int i = 0; i < 2; ++i) alone[i] = RenderAlone(file, rates[i]);
  int differ[2] = {0, 0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        const std::vector<float> out = RenderAlone(file, rates[i]);
        if (out.size() != alone[i].size() ||
            std::memcmp(out.data(), alone[i].data(), out.size() * sizeof(float)) != 0) {
          ++differ[i];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differ[0], 0) << "renders at 44100 that differ from the render alone";
  EXPECT_EQ(differ[1], 0) << "renders at 48000 that differ from the render alone";
}

struct StopAt {
  int64_t frames;
  int64_t seen = 0;
};

int32_t StopAfter(void* user, const float*, int32_t count) {
  auto* stop = static_cast<StopAt*>(user);
  stop->seen += count;
  return stop->seen >= stop->frames ? 1 : 0;
}

// A render the callback stops reports what it played up to the stop, not nothing.
TEST(SongCounts, AStoppedRenderKeepsTheCountsOfWhatItPlayed) {
  const std::vector<uint8_t> file = TwoNotes();
  VornelleSong* song = vornelle_song_load(file.data(), static_cast<int32_t>(file.size()), 0xFFFF);
  ASSERT_NE(song, nullptr) << vornelle_problem();
  const struct {
    const char* why;
    int64_t stopAt;  // frames at 44100
    double played;
  } rows[] = {
      {"in the first block: the first note has started", 1, 1},
      {"a quarter second in: still one note", 11025, 1},
      {"0.75 s in: both notes have started", 33075, 2},
  };
  for (const auto& r : rows) {
    StopAt stop{r.stopAt};
    EXPECT_EQ(vornelle_song_render(song, 44100, 125, 4, 0, kDefaults, StopAfter, &stop),
              VORNELLE_ERROR_STOPPED);
    EXPECT_EQ(vornelle_song_played(song), r.played) << r.why;
    EXPECT_EQ(vornelle_song_tracks(song), 2) << r.why;
    EXPECT_EQ(vornelle_song_skipped(song), 0) << r.why;
  }
  vornelle_song_free(song);
}

TEST(SongOpen, GivesTheCodeOfEachRefusal) {
  const std::vector<uint8_t> file = TwoNotes();
  const int32_t size = static_cast<int32_t>(file.size());
  const struct {
    const char* why;
    const uint8_t* bytes;
    int32_t size;
    int32_t channels;
    int32_t code;
  } rows[] = {
      {"a good file", file.data(), size, 0xFFFF, VORNELLE_OK},
      {"no channel", file.data(), size, 0, VORNELLE_ERROR_ARGUMENT},
      {"no bytes", nullptr, size, 0xFFFF, VORNELLE_ERROR_ARGUMENT},
      {"a truncated file", file.data(), size - 5, 0xFFFF, VORNELLE_ERROR_SONG},
      {"no note on the channels chosen", file.data(), size, 0x0002, VORNELLE_ERROR_SONG},
  };
  for (const auto& r : rows) {
    int32_t error = 99;
    VornelleSong* song = vornelle_song_open(r.bytes, r.size, r.channels, &error);
    EXPECT_EQ(error, r.code) << r.why << ": " << vornelle_problem();
    EXPECT_EQ(song != nullptr, r.code == VORNELLE_OK) << r.why;
    vornelle_song_free(song);
  }
}

}  // namespace
