// The C interface's song settings: the renderer's defaults, a struct sized by its caller, and
// each setting's range at both ends and one step past each, as a player refuses or takes it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "c_api/vornelle.h"
#include "support/midi_bytes.h"

namespace {

// One beat of one note at the file's 120 bpm: the song lasts 0.5 s.
std::vector<uint8_t> OneBeat() {
  // The rows on max_seconds rest on this length being exactly 0.5: a limit of 0.5 is taken and the
  // next double below it is refused. The note sits on channel 0, so a channel mask of 1 finds it
  // and a mask of 2 finds no notes.
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).End();
  return MidiFile(0, 96, {t});
}

TEST(SongSettings, StartAtTheRenderersDefaults) {
  VornelleSongSettings s;
  // The fill makes a field that init leaves unwritten show as garbage instead of passing as a
  // zero.
  std::memset(&s, 0xAB, sizeof s);
  ASSERT_EQ(vornelle_song_settings_init(&s, sizeof s), VORNELLE_OK);
  EXPECT_EQ(s.size, sizeof s);
  EXPECT_EQ(s.rate, 44100);
  EXPECT_EQ(s.bpm, 125.0);
  EXPECT_EQ(s.ticks_per_beat, 4);
  EXPECT_EQ(s.tail_seconds, 10.0);
  // Bit n of the mask stands for channel n + 1, so clearing bit 9 leaves out channel 10 and gives
  // 0xFDFF.
  EXPECT_EQ(s.channels, 0xFFFF & ~(1 << 9)) << "all but 10, the drums";
  // The globals use the same indices as the live parameters, so both must start from the same six
  // defaults.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(s.globals[i], vornelle_param_default(i)) << i;
  EXPECT_EQ(s.max_seconds, 4 * 3600.0);
}

// A caller built with an older, shorter struct: only the fields it has are written, and a
// player given it takes the defaults for the rest.
TEST(SongSettings, AShorterStructKeepsItsEndAndGetsTheDefaultsThere) {
  VornelleSongSettings s;
  std::memset(&s, 0xAB, sizeof s);
  // The offset of max_seconds is the size of a struct that ends just before it, so init may write
  // up to globals[5] but not max_seconds.
  const uint32_t older = offsetof(VornelleSongSettings, max_seconds);
  ASSERT_EQ(vornelle_song_settings_init(&s, older), VORNELLE_OK);
  EXPECT_EQ(s.size, older);
  EXPECT_EQ(s.globals[5], vornelle_param_default(5));
  uint8_t end[sizeof(double)];
  std::memset(end, 0xAB, sizeof end);
  // Compared as raw bytes with the same fill, so a write to even one byte of the field shows.
  EXPECT_EQ(std::memcmp(&s.max_seconds, end, sizeof end), 0) << "written past the caller's size";

  // max_seconds is garbage beyond the size: the player must not read it (it would refuse).
  s.max_seconds = -1.0;
  const std::vector<uint8_t> song = OneBeat();
  VornellePlayer* player =
      vornelle_player_open(song.data(), static_cast<int32_t>(song.size()), &s, nullptr);
  EXPECT_NE(player, nullptr) << vornelle_problem();
  vornelle_player_close(player);

  // Both ends of the accepted sizes: 4 is taken and 3 is not, the full struct is taken and one
  // byte more is not.
  const struct {
    uint32_t size;
    int32_t code;
  } sizes[] = {
      {3, VORNELLE_ERROR_ARGUMENT},
      {4, VORNELLE_OK},
      {sizeof(VornelleSongSettings), VORNELLE_OK},
      {sizeof(VornelleSongSettings) + 1, VORNELLE_ERROR_ARGUMENT},
  };
  for (const auto& r : sizes) {
    // Left unset on purpose, as init needs nothing filled in beforehand. It has the library's full
    // size, so the row one byte larger must be refused before anything is written that far.
    VornelleSongSettings t;
    EXPECT_EQ(vornelle_song_settings_init(&t, r.size), r.code) << r.size;
  }
  EXPECT_EQ(vornelle_song_settings_init(nullptr, sizeof s), VORNELLE_ERROR_ARGUMENT);
}

// Both ends are held as doubles, also for the whole-number settings. An end named here is not
// always a value the player takes: it accepts a tail of 0 but refuses a max_seconds of 0, which
// must be above 0.
struct Range {
  int32_t what;
  double lowest;
  double highest;
};

TEST(SongSettings, NameTheirRanges) {
  const Range ranges[] = {
      {VORNELLE_SETTING_RATE, 8000, 192000},      {VORNELLE_SETTING_BPM, 16, 500},
      {VORNELLE_SETTING_TICKS_PER_BEAT, 1, 32},   {VORNELLE_SETTING_TAIL_SECONDS, 0, 600},
      {VORNELLE_SETTING_MAX_SECONDS, 0, DBL_MAX},
  };
  for (const Range& r : ranges) {
    // No range in the table starts or ends at -1, so an output the call leaves unwritten fails the
    // comparison.
    double lowest = -1;
    double highest = -1;
    EXPECT_EQ(vornelle_song_setting_range(r.what, &lowest, &highest), VORNELLE_OK);
    EXPECT_EQ(lowest, r.lowest) << r.what;
    EXPECT_EQ(highest, r.highest) << r.what;
  }
  // Never read: these calls are checked by their code alone, so one variable can serve for both
  // outputs.
  double x;
  EXPECT_EQ(vornelle_song_setting_range(-1, &x, &x), VORNELLE_ERROR_ARGUMENT);
  EXPECT_EQ(vornelle_song_setting_range(5, &x, &x), VORNELLE_ERROR_ARGUMENT);
  // A null for one end is refused even though the other end has somewhere to go.
  EXPECT_EQ(vornelle_song_setting_range(0, nullptr, &x), VORNELLE_ERROR_ARGUMENT);
}

// Each setting at both ends of its range and one step past each, as the player takes it.
TEST(SongSettings, APlayerTakesEachRangesEndsAndRefusesPastThem) {
  const std::vector<uint8_t> song = OneBeat();
  // Each row changes one field of otherwise default settings, so a refusal can only come from that
  // field. The nextafter rows step by a single double, which shows that the ends themselves belong
  // to the range. NaN has a row of its own because it compares false with both ends, so a check
  // that only asks "below the lowest or above the highest" would let it through.
  struct Row {
    const char* why;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*set)(VornelleSongSettings&);
    // VORNELLE_ERROR_ARGUMENT is for a value that is wrong for any song; VORNELLE_ERROR_SONG is
    // for one that is valid but does not suit this song, such as channels without notes or a limit
    // below its length.
    int32_t code;
    // A fragment is enough to match. The number is rounded in the text: the double just below 16
    // is reported as "bpm 16 is outside 16..500".
    const char* words;  // in the problem when refused
  };
  // clang-format off
  const Row rows[] = {
      {"rate 8000", [](VornelleSongSettings& s) { s.rate = 8000; }, VORNELLE_OK, ""},
      {"rate 7999", [](VornelleSongSettings& s) { s.rate = 7999; }, VORNELLE_ERROR_ARGUMENT, "rate 7999 is outside 8000..192000"},
      {"rate 192000", [](VornelleSongSettings& s) { s.rate = 192000; }, VORNELLE_OK, ""},
      {"rate 192001", [](VornelleSongSettings& s) { s.rate = 192001; }, VORNELLE_ERROR_ARGUMENT, "rate 192001"},
      {"bpm 16", [](VornelleSongSettings& s) { s.bpm = 16; }, VORNELLE_OK, ""},
      {"bpm below 16", [](VornelleSongSettings& s) { s.bpm = std::nextafter(16.0, 0.0); }, VORNELLE_ERROR_ARGUMENT, "bpm 16 is outside 16..500"},
      {"bpm 500", [](VornelleSongSettings& s) { s.bpm = 500; }, VORNELLE_OK, ""},
      {"bpm above 500", [](VornelleSongSettings& s) { s.bpm = std::nextafter(500.0, 1000.0); }, VORNELLE_ERROR_ARGUMENT, "bpm 500"},
      {"bpm NaN", [](VornelleSongSettings& s) { s.bpm = NAN; }, VORNELLE_ERROR_ARGUMENT, "bpm nan"},
      {"1 tick a beat", [](VornelleSongSettings& s) { s.ticks_per_beat = 1; }, VORNELLE_OK, ""},
      {"0 ticks a beat", [](VornelleSongSettings& s) { s.ticks_per_beat = 0; }, VORNELLE_ERROR_ARGUMENT, "ticks per beat 0 is outside 1..32"},
      {"32 ticks a beat", [](VornelleSongSettings& s) { s.ticks_per_beat = 32; }, VORNELLE_OK, ""},
      {"33 ticks a beat", [](VornelleSongSettings& s) { s.ticks_per_beat = 33; }, VORNELLE_ERROR_ARGUMENT, "ticks per beat 33"},
      {"tail 0", [](VornelleSongSettings& s) { s.tail_seconds = 0; }, VORNELLE_OK, ""},
      {"tail below 0", [](VornelleSongSettings& s) { s.tail_seconds = -DBL_MIN; }, VORNELLE_ERROR_ARGUMENT, "is outside 0..600 seconds"},
      {"tail 600", [](VornelleSongSettings& s) { s.tail_seconds = 600; }, VORNELLE_OK, ""},
      {"tail above 600", [](VornelleSongSettings& s) { s.tail_seconds = std::nextafter(600.0, 1000.0); }, VORNELLE_ERROR_ARGUMENT, "tail 600"},
      {"channel 1 alone", [](VornelleSongSettings& s) { s.channels = 1; }, VORNELLE_OK, ""},
      {"no channel", [](VornelleSongSettings& s) { s.channels = 0; }, VORNELLE_ERROR_ARGUMENT, "channels 0x0"},
      {"all 16 channels", [](VornelleSongSettings& s) { s.channels = 0xFFFF; }, VORNELLE_OK, ""},
      {"a 17th channel", [](VornelleSongSettings& s) { s.channels = 0x1FFFF; }, VORNELLE_ERROR_ARGUMENT, "channels 0x1ffff"},
      {"only channels without notes", [](VornelleSongSettings& s) { s.channels = 2; }, VORNELLE_ERROR_SONG, "no notes"},
      {"Lowpass 2", [](VornelleSongSettings& s) { s.globals[2] = 2; }, VORNELLE_OK, ""},
      {"Lowpass 1", [](VornelleSongSettings& s) { s.globals[2] = 1; }, VORNELLE_ERROR_ARGUMENT, "Lowpass 1 is outside 2..129"},
      {"Release 127", [](VornelleSongSettings& s) { s.globals[5] = 127; }, VORNELLE_OK, ""},
      {"Release 128", [](VornelleSongSettings& s) { s.globals[5] = 128; }, VORNELLE_ERROR_ARGUMENT, "Release 128"},
      {"the song's own length", [](VornelleSongSettings& s) { s.max_seconds = 0.5; }, VORNELLE_OK, ""},
      {"just below the song's length", [](VornelleSongSettings& s) { s.max_seconds = std::nextafter(0.5, 0.0); }, VORNELLE_ERROR_SONG, "longer than max_seconds"},
      {"the largest length", [](VornelleSongSettings& s) { s.max_seconds = DBL_MAX; }, VORNELLE_OK, ""},
      {"an infinite length", [](VornelleSongSettings& s) { s.max_seconds = INFINITY; }, VORNELLE_ERROR_ARGUMENT, "max_seconds inf"},
      {"length 0", [](VornelleSongSettings& s) { s.max_seconds = 0; }, VORNELLE_ERROR_ARGUMENT, "max_seconds 0: give a number of seconds above 0"},
      {"a size this library does not know", [](VornelleSongSettings& s) { s.size = sizeof s + 8; }, VORNELLE_ERROR_ARGUMENT, "bytes: this library's have"},
  };
  // clang-format on
  for (const Row& r : rows) {
    // Made anew for each row, so that no change carries over to the next.
    VornelleSongSettings s;
    ASSERT_EQ(vornelle_song_settings_init(&s, sizeof s), VORNELLE_OK);
    // Has to follow init, which would otherwise put the default back over the row's value.
    r.set(s);
    // Starts at 99 so that a call that never writes the code fails the row, on success as well as
    // on refusal.
    int32_t error = 99;
    VornellePlayer* player =
        vornelle_player_open(song.data(), static_cast<int32_t>(song.size()), &s, &error);
    EXPECT_EQ(error, r.code) << r.why << ": " << vornelle_problem();
    // A player comes back exactly when the code is VORNELLE_OK, so a caller may test either.
    EXPECT_EQ(player != nullptr, r.code == VORNELLE_OK) << r.why;
    if (r.code != VORNELLE_OK) {
      EXPECT_NE(std::string(vornelle_problem()).find(r.words), std::string::npos)
          << r.why << ": " << vornelle_problem();
    }
    // Also reached after a refusal, when player is null, so close has to accept null.
    vornelle_player_close(player);
  }
}

TEST(SongSettings, APlayerRefusesBadBytes) {
  const std::vector<uint8_t> song = OneBeat();
  const int32_t size = static_cast<int32_t>(song.size());
  // A null pointer is an argument error only when the size claims there are bytes; null with size
  // 0 counts as an empty file and fails as a song. The size above the maximum is far more than the
  // buffer holds, so it must be refused before the bytes are read.
  const struct {
    const char* why;
    const uint8_t* bytes;
    int32_t size;
    int32_t code;
  } rows[] = {
      {"no bytes", nullptr, size, VORNELLE_ERROR_ARGUMENT},
      {"-1 bytes", song.data(), -1, VORNELLE_ERROR_ARGUMENT},
      {"beyond the largest file", song.data(), vornelle_song_max_bytes() + 1,
       VORNELLE_ERROR_ARGUMENT},
      {"truncated", song.data(), size - 4, VORNELLE_ERROR_SONG},
      {"no file at all", nullptr, 0, VORNELLE_ERROR_SONG},
  };
  for (const auto& r : rows) {
    int32_t error = 99;
    // Null settings keep the outcome down to the bytes alone. The expected result is null in each
    // row, so there is no player to close.
    EXPECT_EQ(vornelle_player_open(r.bytes, r.size, nullptr, &error), nullptr) << r.why;
    EXPECT_EQ(error, r.code) << r.why << ": " << vornelle_problem();
  }
}

}  // namespace
