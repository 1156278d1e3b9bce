// MIDI files the fuzzer turned up, read by the renderer's reader: each gives its one-line
// problem, and (under the address sanitizer's leak check) leaves no memory behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi_bytes.h"
#include "song/song.h"

namespace {

struct FindingRow {
  const char* why;
  int division;  // the header's time division word
  const char* problem;
};

// A division with its top bit set counts frames per second (the high byte, negated) and ticks
// per frame (the low byte). The MIDI library refuses such files, but it leaked its half-read
// song each time; the reader now turns them away first.
const FindingRow kRows[] = {
    {"25 frames per second, 40 ticks per frame", 0xE728, "SMPTE time division"},
    {"30 frames per second, 80 ticks per frame", 0xE250, "SMPTE time division"},
    {"no frame rate at all", 0x8000, "SMPTE time division"},
    {"6 frames per second, as the fuzzer wrote it", 0xFAE0, "SMPTE time division"},
};

TEST(MidiFindings, FrameBasedTimeDivisionIsRefusedWithoutALeak) {
  TrackBytes note;
  note.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).End();
  for (const FindingRow& row : kRows) {
    SCOPED_TRACE(row.why);
    const SongLoad load = ParseSong(MidiFile(0, row.division, {note}), kAllChannels);
    EXPECT_NE(load.problem.find(row.problem), std::string::npos) << load.problem;
  }
  // The same song with a beat-based division plays.
  EXPECT_EQ(ParseSong(MidiFile(0, 96, {note}), kAllChannels).problem, "");
}

}  // namespace
