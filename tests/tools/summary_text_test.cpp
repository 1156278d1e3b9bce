// The summary's words: thousands separators, singular and plural, lengths in readable units,
// levels and gains, and the line that lists what a song held that the machine did not play.
#include "summary_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(SummaryTextTest, CountsAndNouns) {
  const struct {
    int64_t n;
    const char* expected;
  } rows[] = {
      {0, "0 notes"},
      {1, "1 note"},
      {2, "2 notes"},
      {999, "999 notes"},
      {1000, "1,000 notes"},
      {3120, "3,120 notes"},
      {1234567, "1,234,567 notes"},
      {-1042, "-1,042 notes"},  // a sign stays in front of the separated digits
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Counted(row.n, "note", "notes"), row.expected) << row.n;
  }
  EXPECT_EQ(Count(INT64_MIN), "-9,223,372,036,854,775,808");
}

TEST(SummaryTextTest, DurationsInTheTwoLargestUnits) {
  constexpr double kMinute = 60.0;
  constexpr double kHour = 3600.0;
  constexpr double kDay = 86400.0;
  const struct {
    double seconds;
    const char* expected;
    const char* why;
  } rows[] = {
      {0.0, "0.0 s", "nothing"},
      {4.54, "4.5 s", "tenths below a minute"},
      {59.94, "59.9 s", "last length shown in tenths"},
      {59.96, "1 min 0 s", "rounds up into minutes rather than to 60.0 s"},
      {265.0, "4 min 25 s", "minutes and seconds"},
      {kHour - 0.4, "1 h 0 min", "rounds into hours"},
      {13 * kHour + 36 * kMinute, "13 h 36 min", "hours and minutes"},
      {4 * kHour, "4 h 0 min", "the default --max-length"},
      {kDay, "1 day 0 h", "singular day"},
      {5 * kDay + 3 * kHour, "5 days 3 h", "days and hours"},
      {365 * kDay, "1 year 0 days", "years of 365 days"},
      // A tempo of 2^24 - 1 us per quarter held for 2^28 - 1 quarters: 4,503,599,358 s.
      {268435455.0 * 16.777215, "142 years 295 days", "the longest a one-pulse tempo map gives"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DurationText(row.seconds), row.expected) << row.why;
  }
}

TEST(SummaryTextTest, LevelsAndGains) {
  EXPECT_EQ(DecibelsText(0.0), "-inf dBFS");
  EXPECT_EQ(DecibelsText(1.0), "+0.0 dBFS");
  EXPECT_EQ(DecibelsText(0.891250938), "-1.0 dBFS");  // 10^(-1/20)
  EXPECT_EQ(DecibelsText(2.0), "+6.0 dBFS");
  EXPECT_EQ(GainText(-9.7), "-9.7 dB");
  EXPECT_EQ(GainText(3.0), "+3.0 dB");
  EXPECT_EQ(GainText(-0.04), "0.0 dB");  // no "-0.0"
  EXPECT_EQ(GainText(0.0), "0.0 dB");
}

TEST(SummaryTextTest, WhatWasLeftOut) {
  const struct {
    LeftOut left;
    const char* expected;
  } rows[] = {
      {{0, true, 0, 0, 0, 0}, ""},
      {{1042, true, 0, 2260, 12, 0},
       "left out: 1,042 drum notes on channel 10 (--channels 1-16 plays them), 2,260 pitch bends, "
       "12 program changes"},
      {{1, true, 0, 1, 1, 1},
       "left out: 1 drum note on channel 10 (--channels 1-16 plays them), 1 pitch bend, "
       "1 program change, 1 aftertouch message"},
      // Channels other than the drums' alone: the notes are not called drums.
      {{7, false, 0, 0, 0, 0}, "left out: 7 notes on channels left out (--channels chooses them)"},
      {{0, true, 3, 0, 0, 5},
       "left out: 3 notes above B-9 (the machine's highest), 5 aftertouch messages"},
  };
  for (const auto& row : rows) EXPECT_EQ(LeftOutLine(row.left), row.expected);
}

// A refused length shows how far past the limit it is, however close.
TEST(SummaryTextTest, ALengthAboveItsLimitShowsTheDifference) {
  const struct {
    double seconds;
    double limit;
    const char* expected;
  } rows[] = {
      {0.5, 0.25, "0.5 s"},
      {14400.5, 14400.0, "14400.5 s (4 h 0 min)"},
      {14400.0104, 14400.0, "14400.01 s (4 h 0 min)"},    // one decimal would read 14400.0
      {14400.04, 14400.0, "14400.04 s (4 h 0 min)"},      // nor would it round up past the limit
      {100.0000001, 100.0, "100.000000 s (1 min 40 s)"},  // at most six decimals
  };
  for (const auto& row : rows) {
    EXPECT_EQ(LengthAbove(row.seconds, row.limit), row.expected) << row.seconds;
  }
}

TEST(SummaryTextTest, TracksReadWithoutTheirEnd) {
  EXPECT_EQ(ReadingNoteLine(0), "");
  EXPECT_EQ(ReadingNoteLine(1),
            "note: 1 track ends without an end-of-track event (read to its last event)");
  EXPECT_EQ(ReadingNoteLine(1200),
            "note: 1,200 tracks end without an end-of-track event (read to their last event)");
}

}  // namespace
