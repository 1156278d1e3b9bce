// The reader's leniency toward files players read: a track whose chunk ends cleanly without its
// end-of-track event ends at its last event (and is counted), one cut inside an event is still
// refused; a RIFF RMID wrapper is opened to the standard MIDI file inside it.
#include "song/smf_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi_bytes.h"

namespace {

constexpr int kPpqn = 96;

SmfRead Read(const std::vector<uint8_t>& bytes) {
  return ReadSmf(bytes.data(), bytes.size(), nullptr);
}

// A RIFF chunk: its id, a little-endian length, the body and the pad byte of an odd length.
std::vector<uint8_t> RiffChunk(const char* id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(id, id + 4);
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  if (n & 1u) out.push_back(0);
  return out;
}

// "RIFF", its length, "RMID", then the chunks given.
std::vector<uint8_t> Rmid(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> form = {'R', 'M', 'I', 'D'};
  for (const auto& c : chunks) form.insert(form.end(), c.begin(), c.end());
  std::vector<uint8_t> riff = RiffChunk("RIFF", form);
  riff.resize(8 + form.size());  // the form's own pad byte belongs to no chunk
  return riff;
}

TrackBytes TwoNotes() {
  TrackBytes t;
  t.NoteOn(0, 0, 60, 100).NoteOff(kPpqn, 0, 60).NoteOn(0, 0, 64, 100).NoteOff(kPpqn, 0, 64);
  return t;
}

TEST(SmfReader, ATrackWithoutItsEndOfTrackEndsAtItsLastEvent) {
  TrackBytes open = TwoNotes();  // no End()
  TrackBytes closed = TwoNotes();
  closed.End(kPpqn);
  const struct {
    const char* why;
    std::vector<TrackBytes> tracks;
    int32_t withoutEnd;
    uint32_t endPulses;
  } rows[] = {
      {"the one track open", {open}, 1, 2 * kPpqn},
      {"an open track beside a longer closed one", {closed, open}, 1, 3 * kPpqn},
      {"two open tracks", {open, open}, 2, 2 * kPpqn},
      {"every track closed", {closed, closed}, 0, 3 * kPpqn},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const SmfRead read = Read(MidiFile(row.tracks.size() == 1 ? 0 : 1, kPpqn, row.tracks));
    ASSERT_EQ(read.problem, "");
    EXPECT_EQ(read.tracksWithoutEnd, row.withoutEnd);
    EXPECT_EQ(read.endPulses, row.endPulses);
    EXPECT_EQ(read.messages.size(), 4u * row.tracks.size());
  }
}

// A chunk whose last event is cut short is damage, not an old sequencer's habit.
// What a track's events become: the channel messages with their status, the tempos with their
// length, or the problem that refuses the file.
// Text events that take a track to `pulses` from its note on: the longest deltas (2^28 - 1),
// then the rest.
std::vector<uint8_t> TextEventsUpTo(int64_t pulses) {
  constexpr uint32_t kLongestDelta = 0x0FFFFFFF;
  std::vector<uint8_t> bytes;
  for (int64_t left = pulses; left > 0;) {
    const uint32_t delta = left > kLongestDelta ? kLongestDelta : static_cast<uint32_t>(left);
    AppendVlq(bytes, delta);
    bytes.insert(bytes.end(), {0xFF, 0x01, 0x00});
    left -= delta;
  }
  return bytes;
}

TEST(SmfReader, EventsReadAsPlayersReadThem) {
  const struct {
    const char* why;
    std::vector<uint8_t> events;  // after a note on of key 60 at pulse 0
    std::vector<SmfMessage> messages;
    std::vector<SmfTempo> tempos;
    const char* problem;  // "" when the file is read
  } rows[] = {
      {"running status carries across a meta event, as real files rely on",
       {0x00, 0xFF, 0x01, 0x02, 'h', 'i', 0x10, 62, 100},
       {{0, 0x90, 60, 100}, {16, 0x90, 62, 100}},
       {},
       ""},
      {"and across a tempo change",
       {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 64, 0},
       {{0, 0x90, 60, 100}, {0, 0x90, 64, 0}},
       {{0, 500000}},
       ""},
      {"the shortest tempo, one microsecond a quarter",
       {0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x01},
       {{0, 0x90, 60, 100}},
       {{0, 1}},
       ""},
      {"the longest tempo three bytes hold",
       {0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF},
       {{0, 0x90, 60, 100}},
       {{0, 0xFFFFFF}},
       ""},
      {"a track as long as 2^31 - 1 pulses",
       TextEventsUpTo(0x7FFFFFFF),
       {{0, 0x90, 60, 100}},
       {},
       ""},
      {"one pulse more is refused", TextEventsUpTo(0x80000000), {}, {}, "song too long"},
      {"a zero tempo is refused: no time would pass",
       {0x05, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00},
       {},
       {},
       "zero tempo"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TrackBytes t;
    t.NoteOn(0, 0, 60, 100);
    t.bytes.insert(t.bytes.end(), row.events.begin(), row.events.end());
    t.End();
    const SmfRead read = Read(MidiFile(0, kPpqn, {t}));
    if (*row.problem != '\0') {
      EXPECT_NE(read.problem.find(row.problem), std::string::npos) << read.problem;
      EXPECT_NE(read.problem.find("track 1"), std::string::npos) << read.problem;
      continue;
    }
    ASSERT_EQ(read.problem, "");
    ASSERT_EQ(read.messages.size(), row.messages.size());
    for (size_t i = 0; i < row.messages.size(); ++i) {
      EXPECT_EQ(read.messages[i].pulses, row.messages[i].pulses) << i;
      EXPECT_EQ(read.messages[i].status, row.messages[i].status) << i;
      EXPECT_EQ(read.messages[i].data1, row.messages[i].data1) << i;
      EXPECT_EQ(read.messages[i].data2, row.messages[i].data2) << i;
    }
    ASSERT_EQ(read.tempos.size(), row.tempos.size());
    for (size_t i = 0; i < row.tempos.size(); ++i) {
      EXPECT_EQ(read.tempos[i].pulses, row.tempos[i].pulses) << i;
      EXPECT_EQ(read.tempos[i].microsecondsPerQuarter, row.tempos[i].microsecondsPerQuarter) << i;
    }
  }
}

// Pulses per quarter note: 1 to 32767 are read; 0 is refused, and 0x8000 and above are SMPTE
// time, which the reader does not play.
TEST(SmfReader, TheDivisionTakesEveryPulseCount) {
  const struct {
    int division;
    const char* problem;  // "" when read
  } rows[] = {{1, ""}, {0x7FFF, ""}, {0, "zero time division"}, {0x8000, "SMPTE"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.division);
    TrackBytes t = TwoNotes();
    t.End();
    const SmfRead read = Read(MidiFile(0, row.division, {t}));
    if (*row.problem == '\0') {
      EXPECT_EQ(read.problem, "");
      EXPECT_EQ(read.pulsesPerQuarter, row.division);
    } else {
      EXPECT_NE(read.problem.find(row.problem), std::string::npos) << read.problem;
    }
  }
}

TEST(SmfReader, ATrackCutInsideAnEventIsRefused) {
  const struct {
    const char* why;
    std::vector<uint8_t> tail;  // after the two notes
  } rows[] = {
      {"a note on without its velocity", {0x00, 0x90, 60}},
      {"a delta time and nothing else", {0x10}},
      {"a delta time cut in its middle", {0x81}},
      {"a meta event without its length", {0x00, 0xFF, 0x2F}},
      {"running status without its second byte", {0x00, 62}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TrackBytes t = TwoNotes();
    t.bytes.insert(t.bytes.end(), row.tail.begin(), row.tail.end());
    const SmfRead read = Read(MidiFile(0, kPpqn, {t}));
    EXPECT_NE(read.problem, "");
    EXPECT_EQ(read.problem.find('\n'), std::string::npos);
  }
}

TEST(SmfReader, ARiffRmidWrapperIsOpened) {
  TrackBytes t = TwoNotes();
  t.End();
  const std::vector<uint8_t> smf = MidiFile(0, kPpqn, {t});
  std::vector<uint8_t> odd = smf;
  odd.push_back(0x00);  // an odd length: the data chunk is padded
  const std::vector<uint8_t> info = RiffChunk("LIST", {'I', 'N', 'F', 'O', 'x'});
  const struct {
    const char* why;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"the data chunk alone", Rmid({RiffChunk("data", smf)})},
      {"after an info list of odd length", Rmid({info, RiffChunk("data", smf)})},
      {"a data chunk of odd length, and a chunk after it", Rmid({RiffChunk("data", odd), info})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const SmfRead read = Read(row.bytes);
    ASSERT_EQ(read.problem, "");
    EXPECT_TRUE(read.rmid);
    EXPECT_EQ(read.messages.size(), 4u);
    EXPECT_EQ(read.endPulses, 2u * kPpqn);
  }
  EXPECT_FALSE(Read(smf).rmid);
}

TEST(SmfReader, ABrokenRmidWrapperIsNoMidiFile) {
  TrackBytes t = TwoNotes();
  t.End();
  const std::vector<uint8_t> smf = MidiFile(0, kPpqn, {t});
  std::vector<uint8_t> cut = Rmid({RiffChunk("data", smf)});
  cut.resize(cut.size() - 6);
  std::vector<uint8_t> wave = Rmid({RiffChunk("data", smf)});
  wave[8] = 'W';  // a RIFF file of another form
  const struct {
    const char* why;
    std::vector<uint8_t> bytes;
    const char* problem;
  } rows[] = {
      {"no data chunk", Rmid({RiffChunk("LIST", {'I', 'N', 'F', 'O'})}), "not a MIDI file"},
      {"an info chunk longer than the file",
       [] {
         std::vector<uint8_t> v = Rmid({RiffChunk("LIST", {'I', 'N', 'F', 'O'})});
         v[16] = 0xFF;
         return v;
       }(),
       "not a MIDI file"},
      {"another RIFF form", wave, "not a MIDI file"},
      {"the data chunk cut short", cut, "truncated"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_NE(Read(row.bytes).problem.find(row.problem), std::string::npos)
        << Read(row.bytes).problem;
  }
}

}  // namespace
