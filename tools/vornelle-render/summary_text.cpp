// The words of the renderer's summary and messages.
#include "summary_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kMinutesPerHour = 60;
constexpr int64_t kHoursPerDay = 24;
constexpr int64_t kDaysPerYear = 365;
constexpr double kTenthsBelowAMinute = 59.95;  // the last length "%.1f s" shows below "60.0"
constexpr int kMostDecimals = 6;  // microseconds: past them two lengths are the same to a listener

// The format must take exactly one double; text beyond 47 characters is cut.
std::string Printed(const char* format, double v) {
  char s[48];
  std::snprintf(s, sizeof(s), format, v);
  return s;
}

// "a b" for the larger unit and the smaller one, from a whole number of the smaller units.
std::string TwoUnits(int64_t small, int64_t perLarge, const char* largeOne, const char* largeMany,
                     const char* smallOne, const char* smallMany) {
  // Quotient and remainder: 265 seconds at 60 to the minute give 4 and 25, "4 min 25 s". A zero
  // remainder is still shown, as in "4 h 0 min".
  return Counted(small / perLarge, largeOne, largeMany) + " " +
         Counted(small % perLarge, smallOne, smallMany);
}

}  // namespace

std::string Count(int64_t n) {
  // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
  // directly would overflow.
  const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const std::string digits = std::to_string(magnitude);
  std::string out = n < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes wherever a multiple of three digits remains: in 3120 that is before the 1 of
    // 120. The test on i keeps 120 from becoming ",120".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Counted(int64_t n, const char* one, const char* many) {
  return Count(n) + " " + (n == 1 ? one : many);
}

std::string DurationText(double seconds) {
  if (seconds < kTenthsBelowAMinute) return Printed("%.1f s", seconds);
  const int64_t secondsPerHour = kSecondsPerMinute * kMinutesPerHour;
  const int64_t secondsPerDay = secondsPerHour * kHoursPerDay;
  // Rounded before the unit is chosen, so 3,599.6 s becomes 3,600, leaves this branch and prints
  // as "1 h 0 min", not "60 min 0 s".
  const int64_t wholeSeconds = std::llround(seconds);
  if (wholeSeconds < secondsPerHour) {
    return TwoUnits(wholeSeconds, kSecondsPerMinute, "min", "min", "s", "s");
  }
  // Each unit is rounded from the original seconds, not from the previous rounding: 3,629.6 s is
  // 60 min, while going through 3,630 s would give 61.
  const int64_t minutes = std::llround(seconds / kSecondsPerMinute);
  if (minutes < kMinutesPerHour * kHoursPerDay) {
    return TwoUnits(minutes, kMinutesPerHour, "h", "h", "min", "min");
  }
  const int64_t hours = std::llround(seconds / secondsPerHour);
  // The limit is 8,760 hours. A length that rounds up to it moves on to years and days.
  if (hours < kHoursPerDay * kDaysPerYear)
    return TwoUnits(hours, kHoursPerDay, "day", "days", "h", "h");
  const int64_t days = std::llround(seconds / secondsPerDay);
  return TwoUnits(days, kDaysPerYear, "year", "years", "day", "days");
}

std::string DecibelsText(double level) {
  // Handled apart because the logarithm has no finite value at or below zero. A level of 0.5 gives
  // -6.0 dBFS.
  if (level <= 0.0) return "-inf dBFS";
  return Printed("%+.1f dBFS", 20.0 * std::log10(level));
}

std::string GainText(double gainDb) {
  // Rounded first, so that a gain just below zero prints as 0.0 rather than -0.0.
  const double tenths = std::round(gainDb * 10.0) / 10.0;
  // A gain of -0.04 rounds to negative zero, which compares equal to 0.0 and is replaced by a
  // plain 0.0. The format without a plus sign then prints "0.0 dB".
  return Printed(tenths == 0.0 ? "%.1f dB" : "%+.1f dB", tenths == 0.0 ? 0.0 : tenths);
}

std::string LeftOutLine(const LeftOut& left) {
  std::string items;
  // Each text is built before the call, even for a count of zero, and dropped here. The comma
  // depends on what was already added, so leaving out the first items leaves no stray separator.
  auto add = [&items](int64_t n, const std::string& text) {
    if (n == 0) return;
    items += (items.empty() ? "" : ", ") + text;
  };
  add(left.excludedNotes, left.drumsOnly ? Counted(left.excludedNotes, "drum note", "drum notes") +
                                               " on channel 10 (--channels 1-16 plays them)"
                                         : Counted(left.excludedNotes, "note", "notes") +
                                               " on channels left out (--channels chooses them)");
  add(left.outOfRange,
      Counted(left.outOfRange, "note", "notes") + " above B-9 (the machine's highest)");
  add(left.pitchBends, Counted(left.pitchBends, "pitch bend", "pitch bends"));
  add(left.programChanges, Counted(left.programChanges, "program change", "program changes"));
  add(left.aftertouch, Counted(left.aftertouch, "aftertouch message", "aftertouch messages"));
  return items.empty() ? "" : "left out: " + items;
}

std::string ReadingNoteLine(int32_t tracksWithoutEnd) {
  if (tracksWithoutEnd == 0) return "";
  return "note: " +
         (tracksWithoutEnd == 1 ? std::string("1 track ends")
                                : Count(tracksWithoutEnd) + " tracks end") +
         " without an end-of-track event (read to " + (tracksWithoutEnd == 1 ? "its" : "their") +
         " last event)";
}

std::string LengthAbove(double seconds, double limit) {
  char s[64];
  // Reads its own text back to see whether the rounded figure still exceeds the limit; strtod
  // stops at the space before the unit. For 14400.04 against 14400, one decimal gives 14400.0,
  // which fails, and two give 14400.04. At six decimals the loop ends whatever the result.
  for (int decimals = 1;; ++decimals) {
    std::snprintf(s, sizeof(s), "%.*f s", decimals, seconds);
    if (decimals == kMostDecimals || std::strtod(s, nullptr) > limit) break;
  }
  return std::string(s) + (seconds < kTenthsBelowAMinute ? "" : " (" + DurationText(seconds) + ")");
}
