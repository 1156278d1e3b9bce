// The progress line: its words and clock, and that a meter draws nowhere but on a terminal and
// only once a render has run for two seconds.
#include "progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

TEST(ProgressTest, TheLineShowsPositionLengthAndShare) {
  const struct {
    double seconds;
    double length;
    const char* expected;
    const char* why;
  } rows[] = {
      {83.4, 296.0, "writing  1:23 / 4:56  28%", "minutes and seconds"},
      {0.0, 30.0, "writing  0:00 / 0:30  0%", "the start"},
      {3725.0, 10800.0, "writing  1:02:05 / 3:00:00  34%", "hours once the length has them"},
      {310.0, 296.0, "writing  5:10 / 4:56  100%", "the tail after the song's end"},
      {1.0, 0.0, "writing  0:01 / 0:00  100%", "a song of no length"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ProgressLine("writing", row.seconds, row.length), row.expected) << row.why;
  }
}

TEST(ProgressTest, ABatchLineCountsSongsAndTheTimeLeft) {
  EXPECT_EQ(BatchProgressLine(0, 12, -1.0), "0 of 12 songs done");
  EXPECT_EQ(BatchProgressLine(3, 12, 65.4), "3 of 12 songs done, 1:05 left");
  EXPECT_EQ(BatchProgressLine(1, 40, 3725.0), "1 of 40 songs done, 1:02:05 left");
  EXPECT_EQ(BatchProgressLine(0, 1, -1.0), "0 of 1 song done");
}

std::string Contents(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

// Two meters, one on a terminal and one not, advanced together as a render advances them: in
// host blocks, for `seconds` of wall time.
void AdvanceFor(ProgressMeter* meters, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    meters[0].Advance(256);
    meters[1].Advance(256);
  }
}

TEST(ProgressTest, OnlyATerminalGetsTheLineAndOnlyAfterTwoSeconds) {
  FILE* terminal = std::tmpfile();
  FILE* log = std::tmpfile();
  ASSERT_NE(terminal, nullptr);
  ASSERT_NE(log, nullptr);
  ProgressMeter meters[2];
  meters[0].Init(terminal, true);
  meters[1].Init(log, false);
  for (ProgressMeter& m : meters) m.Phase("writing", 1e9, 44100);
  AdvanceFor(meters, 1.5);
  EXPECT_EQ(Contents(terminal), "");
  std::fseek(terminal, 0, SEEK_END);
  AdvanceFor(meters, 1.0);
  for (ProgressMeter& m : meters) m.Clear();
  const std::string drawn = Contents(terminal);
  EXPECT_EQ(drawn.rfind("\rwriting  ", 0), 0u) << drawn;
  EXPECT_NE(drawn.find(" / 277777:46:40  "), std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K");
  EXPECT_EQ(Contents(log), "");
  std::fclose(terminal);
  std::fclose(log);
}

}  // namespace
