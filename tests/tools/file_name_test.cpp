// File-name endings compared without the letters' case, as every output and song name is.
#include "file_name.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNameTest, EndingsMatchInAnyCase) {
  const struct {
    const char* path;
    const char* ending;
    bool matches;
  } rows[] = {
      {"song.wav", ".wav", true},   {"SONG.WAV", ".wav", true}, {"a/b.Png", ".png", true},
      {"x.flac", ".wav", false},    {"wav", ".wav", false},     {".wav", ".wav", true},
      {"x.wavs", ".wav", false},    {"x.svg", ".png", false},   {"", ".mid", false},
      {"dir.mid/x", ".mid", false}, {"x.MIDI", ".midi", true},  {"x.mid", ".midi", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(HasEnding(row.path, row.ending), row.matches) << row.path << " " << row.ending;
  }
}

}  // namespace
