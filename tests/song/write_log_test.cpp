// The list of track writes: notes named as MIDI users name them, beside the machine's byte,
// and each tick's writes in the order they start rather than by track.
#include "song/write_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(WriteLog, NotesAreNamedAsMidiUsersNameThem) {
  const struct {
    uint8_t noteByte;  // octave << 4 | semitone (1 = C)
    int32_t midi;
    const char* name;
  } rows[] = {
      {0x01, 0, "C-1"},                     // the lowest MIDI note, octave -1
      {0x4A, 57, "A3"},                     // the machine's 220 Hz
      {0x51, 60, "C4"},                     // middle C
      {0x52, 61, "C#4"}, {0x5A, 69, "A4"},  // 440 Hz
      {0x9C, 119, "B8"},                    // the highest note the machine plays
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(MidiNoteOfByte(r.noteByte), r.midi);
    EXPECT_EQ(MidiNoteName(r.midi), r.name);
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Track 0 starts latest, track 2 first, track 1 between; track 3 writes nothing this tick.
TEST(WriteLog, WritesAreListedInTheOrderTheyStart) {
  constexpr int32_t kTick = 1280;  // frames; a Delay step is 10 frames
  constexpr int32_t kRate = 1000;
  const TrackParams tracks[] = {
      {0x5A, 100, 90},
      {kNoteOff, kNoValue, 40},
      {0x51, 64, kNoValue},  // no Delay byte: at the start of the tick
      {kNoNote, kNoValue, kNoValue},
  };
  const std::vector<std::string> lines = Lines(WriteLogLines(tracks, 4, 2, kTick, kRate));
  ASSERT_EQ(lines.size(), 3u);
  const struct {
    const char* parts[4];
  } expected[] = {
      {{"2.5600 s", "track  2", "note C4  0x51 (MIDI  60)", "velocity  64"}},  // 2 ticks
      {{"2.9600 s", "track  1", "off", "delay  40"}},                          // + 40 * 10 frames
      {{"3.4600 s", "track  0", "note A4  0x5A (MIDI  69)", "delay  90"}},     // + 90 * 10 frames
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    for (const char* part : expected[i].parts) {
      EXPECT_NE(lines[i].find(part), std::string::npos) << "line " << i << ": " << lines[i];
    }
  }
}

}  // namespace
