// Reading MIDI files: sound files become timed channel messages; broken ones a one-line
// problem, and none of them (truncated, corrupted at random) may stop the program.
#include "song/song.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "midi_bytes.h"

namespace {

constexpr int kPpqn = 480;
constexpr uint32_t kHalfSecondTempo = 500000;  // 120 BPM: a quarter note lasts 0.5 s

// Two tracks: a tempo track with a tempo change, and a track of notes, controllers, a system
// exclusive message, running status, a note-on of velocity 0 and drums on channel 10.
std::vector<uint8_t> RichSong() {
  TrackBytes tempo;
  tempo.Tempo(0, kHalfSecondTempo).Event(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
  tempo.Tempo(4 * kPpqn, kHalfSecondTempo / 2).End();
  TrackBytes notes;
  notes.Event(0, {0xF0, 0x03, 0x7E, 0x09, 0xF7});
  notes.NoteOn(0, 0, 60, 100).Event(0, {64, 90});  // running status: E-5 as well
  notes.Controller(kPpqn, 0, 71, 64);
  notes.NoteOff(kPpqn, 0, 60).NoteOn(0, 0, 64, 0);  // velocity 0 ends E-5
  notes.NoteOn(0, 9, 36, 100).NoteOff(kPpqn, 9, 36);
  notes.NoteOn(2 * kPpqn, 1, 67, 80).NoteOff(2 * kPpqn, 1, 67).End();
  return MidiFile(1, kPpqn, {tempo, notes});
}

TEST(Song, ASoundFileBecomesTimedMessages) {
  const SongLoad load = ParseSong(RichSong(), kDefaultChannels);
  ASSERT_EQ(load.problem, "");
  const Song& s = load.song;
  EXPECT_EQ(s.format, 1);
  EXPECT_EQ(s.tracks, 2);
  EXPECT_EQ(s.notes, 3);          // C-5, E-5, G-5
  EXPECT_EQ(s.excludedNotes, 1);  // the drum
  // Times by hand: quarters of 0.5 s up to pulse 1920 (2 s), then of 0.25 s: pulse 2400 is
  // 2 + 480/480 * 0.25 = 2.25 s, pulse 3360 is 2 + 3 * 0.25 = 2.75 s.
  const struct {
    double seconds;
    uint8_t status, data1, data2;
  } expected[] = {
      {0.0, 0x90, 60, 100}, {0.0, 0x90, 64, 90},  {0.5, 0xB0, 71, 64},  {1.0, 0x80, 60, 64},
      {1.0, 0x90, 64, 0},   {2.25, 0x91, 67, 80}, {2.75, 0x81, 67, 64},
  };
  ASSERT_EQ(s.events.size(), std::size(expected));
  for (size_t i = 0; i < s.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(s.events[i].seconds, expected[i].seconds, 1e-9);
    EXPECT_EQ(s.events[i].status, expected[i].status);
    EXPECT_EQ(s.events[i].data1, expected[i].data1);
    EXPECT_EQ(s.events[i].data2, expected[i].data2);
  }
  EXPECT_NEAR(s.lengthSeconds, 2.75, 1e-9);
}

TEST(Song, NamedChannelsIncludeTheDrums) {
  const SongLoad load = ParseSong(RichSong(), 1u << 9);
  ASSERT_EQ(load.problem, "");
  EXPECT_EQ(load.song.notes, 1);
  EXPECT_EQ(load.song.excludedNotes, 3);
}

// Messages the machine cannot play are counted on the chosen channels only, so the summary
// can name them: two bends, a program change, key and channel pressure on channel 1; the same
// on the drum channel, left out.
TEST(Song, UnplayableMessagesAreCountedOnTheChosenChannels) {
  TrackBytes t;
  for (int channel : {0, 9}) {
    const uint8_t c = static_cast<uint8_t>(channel);
    t.NoteOn(0, channel, 60, 100);
    t.Event(0, {static_cast<uint8_t>(0xE0 | c), 0x00, 0x50}).Event(10, {0x10, 0x40});  // running
    t.Event(0, {static_cast<uint8_t>(0xC0 | c), 5});
    t.Event(0, {static_cast<uint8_t>(0xA0 | c), 60, 30})
        .Event(0, {static_cast<uint8_t>(0xD0 | c), 40});
    t.NoteOff(kPpqn, channel, 60);
  }
  const SongLoad load = ParseSong(MidiFile(0, kPpqn, {t.End()}), kDefaultChannels);
  ASSERT_EQ(load.problem, "");
  EXPECT_EQ(load.song.pitchBends, 2);
  EXPECT_EQ(load.song.programChanges, 1);
  EXPECT_EQ(load.song.aftertouch, 2);
  EXPECT_EQ(load.song.excludedNotes, 1);
}

// Merged across tracks by time even when a track starts late.
TEST(Song, TracksAreMergedByTime) {
  TrackBytes late;
  late.NoteOn(4 * kPpqn, 0, 72, 100).NoteOff(kPpqn, 0, 72).End();
  TrackBytes early;
  early.NoteOn(0, 1, 60, 100)
      .NoteOff(kPpqn, 1, 60)
      .NoteOn(kPpqn, 1, 62, 100)
      .NoteOff(kPpqn, 1, 62)
      .End();
  const SongLoad load = ParseSong(MidiFile(1, kPpqn, {late, early}), kDefaultChannels);
  ASSERT_EQ(load.problem, "");
  double last = -1.0;
  for (const SongEvent& e : load.song.events) {
    EXPECT_GE(e.seconds, last);
    last = e.seconds;
  }
  EXPECT_EQ(load.song.events.front().data1, 60);
  EXPECT_EQ(load.song.events.back().data1, 72);
}

// Events at one time keep their track order and, within a track, their file order; a tempo
// change in the last track times the notes of the first.
TEST(Song, EventsAtOneTimeKeepTrackAndFileOrder) {
  TrackBytes first;
  first.NoteOn(0, 0, 60, 100)
      .NoteOn(0, 0, 61, 100)
      .NoteOff(2 * kPpqn, 0, 60)
      .NoteOff(0, 0, 61)
      .End();
  TrackBytes second;
  second.NoteOn(0, 1, 62, 100).NoteOff(2 * kPpqn, 1, 62).End();
  TrackBytes tempo;
  tempo.Tempo(kPpqn, kHalfSecondTempo * 2).End();  // 0.5 s for the first quarter, then 1 s each
  const SongLoad load = ParseSong(MidiFile(1, kPpqn, {first, second, tempo}), kAllChannels);
  ASSERT_EQ(load.problem, "");
  const struct {
    double seconds;
    uint8_t status, key;
  } expected[] = {{0.0, 0x90, 60}, {0.0, 0x90, 61}, {0.0, 0x91, 62},
                  {1.5, 0x80, 60}, {1.5, 0x80, 61}, {1.5, 0x81, 62}};
  ASSERT_EQ(load.song.events.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(load.song.events[i].seconds, expected[i].seconds);
    EXPECT_EQ(load.song.events[i].status, expected[i].status);
    EXPECT_EQ(load.song.events[i].data1, expected[i].key);
  }
  EXPECT_DOUBLE_EQ(load.song.lengthSeconds, 1.5);
}

constexpr double kLoadSecondsAllowed = 1.0;  // far more than a sound reader needs for 1 MB

// Parses `bytes` on every channel but the drums and says how long it took, in seconds.
SongLoad TimedParse(const std::vector<uint8_t>& bytes, double& took) {
  const auto began = std::chrono::steady_clock::now();
  SongLoad load = ParseSong(bytes, kDefaultChannels);
  took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return load;
}

// Loading time follows the file's size, not its track count: files of thousands of tracks,
// each with its own tempo change, load in far less than a second (a reader that re-times every
// event at each tempo change takes minutes over the first of them).
TEST(Song, FilesOfManyTracksLoadQuickly) {
  struct Row {
    const char* why;
    int tracks;
    int notesPerTrack;
  };
  const Row rows[] = {
      {"2000 tracks of a tempo change and a note", 2000, 1},
      {"1 MB: 20000 tracks of a tempo change and 4 notes", 20000, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    std::vector<TrackBytes> tracks(static_cast<size_t>(r.tracks));
    for (int t = 0; t < r.tracks; ++t) {
      TrackBytes& b = tracks[static_cast<size_t>(t)];
      b.Tempo(static_cast<uint32_t>(t % 7), kHalfSecondTempo + static_cast<uint32_t>(t));
      for (int n = 0; n < r.notesPerTrack; ++n)
        b.NoteOn(0, t % 9, 60 + n, 100).NoteOff(96, t % 9, 60 + n);
      b.End();
    }
    const std::vector<uint8_t> bytes = MidiFile(1, kPpqn, tracks);
    double took = 0.0;
    const SongLoad load = TimedParse(bytes, took);
    ASSERT_EQ(load.problem, "");
    EXPECT_EQ(load.song.tracks, r.tracks);
    EXPECT_EQ(load.song.notes, int64_t{r.tracks} * r.notesPerTrack);
    EXPECT_LT(took, kLoadSecondsAllowed) << bytes.size() << " bytes";
  }
}

std::vector<uint8_t> CorpusFile(const char* name) {
  std::ifstream f(std::string(VORNELLE_MIDI_CORPUS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Files that once took a minute to load, or claimed a length nobody checked: each loads in
// well under a second, with its length from the tempo map.
TEST(Song, HostileSeedsLoadQuicklyWithTheirLength) {
  struct Row {
    const char* file;
    int32_t tracks;
    double lengthSeconds;
  };
  const Row rows[] = {
      // 2000 tracks, each a tempo of 0.5 s a quarter and a note of 96 pulses at 480 a quarter.
      {"tempo_change_in_2000_tracks.mid", 2000, 96.0 / 480 * 0.5},
      // One pulse a quarter at the slowest tempo (2^24 - 1 us), a note of 2^28 - 1 pulses:
      // (2^28 - 1)(2^24 - 1) us, about 142.7 years.
      {"note_of_142_years.mid", 1, 4503599342.157825},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const std::vector<uint8_t> bytes = CorpusFile(r.file);
    ASSERT_FALSE(bytes.empty());
    double took = 0.0;
    const SongLoad load = TimedParse(bytes, took);
    ASSERT_EQ(load.problem, "");
    EXPECT_EQ(load.song.tracks, r.tracks);
    EXPECT_NEAR(load.song.lengthSeconds, r.lengthSeconds, 1e-6 * r.lengthSeconds);
    EXPECT_LT(took, kLoadSecondsAllowed);
  }
}

TEST(Song, AStopFlagEndsTheLoad) {
  const volatile int stop = 1;
  EXPECT_EQ(ParseSong(RichSong(), kDefaultChannels, &stop).problem, "interrupted");
  const std::string path = ::testing::TempDir() + "song_stop_test.mid";
  WriteBytes(path, RichSong());
  EXPECT_EQ(LoadSong(path, kDefaultChannels, &stop).problem, "interrupted");
  const volatile int go = 0;
  EXPECT_EQ(LoadSong(path, kDefaultChannels, &go).problem, "");
  std::remove(path.c_str());
}

struct BrokenRow {
  const char* why;
  std::vector<uint8_t> bytes;
  const char* problem;  // a part of the message
};

std::vector<uint8_t> WithHeader(int format, int tracks, int division, std::vector<uint8_t> rest) {
  std::vector<uint8_t> out =
      Chunk("MThd", {0, static_cast<uint8_t>(format), 0, static_cast<uint8_t>(tracks),
                     static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<uint8_t> OneTrack(TrackBytes t) { return Chunk("MTrk", t.bytes); }

TEST(Song, BrokenFilesGiveTheirProblem) {
  TrackBytes note;
  note.NoteOn(0, 0, 60, 100).NoteOff(kPpqn, 0, 60).End();
  std::vector<uint8_t> song = MidiFile(0, kPpqn, {note});
  std::vector<uint8_t> longChunk = song;
  longChunk[21] += 40;  // the track's length byte: 40 bytes more than the file holds
  TrackBytes badStatus;
  badStatus.NoteOn(0, 0, 60, 100).Event(0, {0xF4}).End();
  TrackBytes dataFirst;
  dataFirst.Event(0, {60, 100}).End();
  TrackBytes afterSysex;
  afterSysex.NoteOn(0, 0, 60, 100).Event(0, {0xF0, 0x01, 0xF7}).Event(10, {60, 0}).End();
  TrackBytes badData;
  badData.Event(0, {0x90, 60, 0xC0}).End();
  TrackBytes hugeMeta;
  hugeMeta.Event(0, {0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F}).End();
  TrackBytes badTempo;
  badTempo.Event(0, {0xFF, 0x51, 0x02, 0x07, 0xA1}).NoteOn(0, 0, 60, 100).End();
  TrackBytes tempoOnly;
  tempoOnly.Tempo(0, kHalfSecondTempo).End(kPpqn);
  TrackBytes drumsOnly;
  drumsOnly.NoteOn(0, 9, 36, 100).NoteOff(kPpqn, 9, 36).End();
  TrackBytes longVlq;
  longVlq.NoteOn(0, 0, 60, 100);
  longVlq.bytes.insert(longVlq.bytes.end(), {0x81, 0x81, 0x81, 0x81, 0x01});  // as a delta time
  longVlq.bytes.insert(longVlq.bytes.end(), {0x80, 60, 0});
  longVlq.End();

  const BrokenRow rows[] = {
      {"no bytes at all", {}, "empty file"},
      {"text, not MIDI", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a MIDI file"},
      {"a RIFF file", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "not a MIDI file"},
      {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "truncated MIDI header"},
      {"header length too small", WithHeader(0, 1, kPpqn, {}), "truncated"},
      {"format 3", WithHeader(3, 1, kPpqn, OneTrack(note)), "format 3"},
      {"format 2", WithHeader(2, 1, kPpqn, OneTrack(note)), "format 2"},
      {"no tracks", WithHeader(1, 0, kPpqn, {}), "no tracks"},
      {"format 0 with two tracks", WithHeader(0, 2, kPpqn, OneTrack(note)), "format 0 with 2"},
      {"zero division", WithHeader(0, 1, 0, OneTrack(note)), "zero time division"},
      {"SMPTE division, 25 frames of 40", WithHeader(0, 1, 0xE728, OneTrack(note)), "SMPTE"},
      {"a track promised, none there", WithHeader(1, 2, kPpqn, OneTrack(note)), "the file holds 1"},
      {"track length past the end", longChunk, "runs past the end"},
      {"status byte 0xF4", WithHeader(0, 1, kPpqn, OneTrack(badStatus)), "bad status byte"},
      {"data before any status", WithHeader(0, 1, kPpqn, OneTrack(dataFirst)),
       "without a status byte"},
      {"running status after system exclusive", WithHeader(0, 1, kPpqn, OneTrack(afterSysex)),
       "without a status byte"},
      {"status byte where data belongs", WithHeader(0, 1, kPpqn, OneTrack(badData)),
       "bad data byte"},
      {"meta event longer than its track", WithHeader(0, 1, kPpqn, OneTrack(hugeMeta)),
       "runs past"},
      {"tempo of two bytes", WithHeader(0, 1, kPpqn, OneTrack(badTempo)), "bad tempo"},
      {"delta time of five bytes", WithHeader(0, 1, kPpqn, OneTrack(longVlq)), "bad delta time"},
      {"a song without notes", WithHeader(0, 1, kPpqn, OneTrack(tempoOnly)), "empty song"},
      {"drums only", WithHeader(0, 1, kPpqn, OneTrack(drumsOnly)),
       "empty song: no notes on the channels chosen (1 note on other channels)"},
  };
  for (const BrokenRow& r : rows) {
    SCOPED_TRACE(r.why);
    const SongLoad load = ParseSong(r.bytes, kDefaultChannels);
    EXPECT_NE(load.problem.find(r.problem), std::string::npos) << "got: " << load.problem;
    EXPECT_EQ(load.problem.find('\n'), std::string::npos);
  }
}

// Chunks of other kinds are skipped, as readers must.
TEST(Song, UnknownChunksAreSkipped) {
  TrackBytes note;
  note.NoteOn(0, 0, 60, 100).NoteOff(kPpqn, 0, 60).End();
  const std::vector<uint8_t> extra = Chunk("XFIH", {1, 2, 3});
  const SongLoad load = ParseSong(WithHeader(0, 1, kPpqn,
                                             [&] {
                                               std::vector<uint8_t> v = extra;
                                               const std::vector<uint8_t> t = OneTrack(note);
                                               v.insert(v.end(), t.begin(), t.end());
                                               return v;
                                             }()),
                                  kDefaultChannels);
  ASSERT_EQ(load.problem, "");
  EXPECT_EQ(load.song.notes, 1);
}

TEST(Song, EveryTruncationIsReported) {
  const std::vector<uint8_t> song = RichSong();
  for (size_t n = 0; n < song.size(); ++n) {
    const std::vector<uint8_t> cut(song.begin(), song.begin() + static_cast<long>(n));
    EXPECT_NE(ParseSong(cut, kDefaultChannels).problem, "") << "cut at " << n;
  }
}

// Random damage: flipped bits, overwritten bytes, status bytes dropped in. Whatever the
// result, it returns, and what loads is in time order.
TEST(Song, RandomDamageNeverStopsTheProgram) {
  const std::vector<uint8_t> song = RichSong();
  std::mt19937 random(20240611u);
  const uint8_t statuses[] = {0xFF, 0xF0, 0xF7, 0x90, 0x80, 0xB0,
                              0xC0, 0x2F, 0x51, 0x00, 0x7F, 0x83};
  int loaded = 0;
  for (int i = 0; i < 20000; ++i) {
    std::vector<uint8_t> bytes = song;
    const size_t at = 14 + random() % (bytes.size() - 14);
    switch (random() % 4) {
      case 0:
        bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
      case 1:
        bytes[at] = static_cast<uint8_t>(random());
        break;
      case 2:
        bytes[at] = statuses[random() % std::size(statuses)];
        break;
      default:
        bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        bytes[at] = statuses[random() % std::size(statuses)];
        break;
    }
    const SongLoad load = ParseSong(bytes, kAllChannels);
    if (!load.problem.empty()) continue;
    ++loaded;
    double last = 0.0;
    for (const SongEvent& e : load.song.events) {
      ASSERT_GE(e.seconds, last);
      last = e.seconds;
    }
  }
  EXPECT_GT(loaded, 0);  // some damage leaves a playable song, so the loading path ran too
}

}  // namespace
