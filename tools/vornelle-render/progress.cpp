// A progress line on standard error for renders that take a while.
#include "progress.h"

#include <cmath>

namespace {

constexpr double kQuietSeconds = 2.0;   // wall time before the line first appears
constexpr double kRedrawSeconds = 0.2;  // wall time between redraws
// Advance calls between looks at the clock: a host block is a few microseconds of work.
constexpr int32_t kCallsPerLook = 256;
constexpr int64_t kSecondsPerHour = 3600;

std::string Clock(double seconds, bool withHours) {
  const int64_t whole = static_cast<int64_t>(std::floor(seconds));
  char s[40];
  if (withHours) {
    std::snprintf(s, sizeof(s), "%lld:%02lld:%02lld",
                  static_cast<long long>(whole / kSecondsPerHour),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  } else {
    std::snprintf(s, sizeof(s), "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  }
  return s;
}

}  // namespace

std::string ProgressLine(const std::string& phase, double seconds, double lengthSeconds) {
  const bool hours = lengthSeconds >= kSecondsPerHour || seconds >= kSecondsPerHour;
  double share = lengthSeconds > 0.0 ? 100.0 * seconds / lengthSeconds : 100.0;
  if (share > 100.0) share = 100.0;
  char percent[16];
  std::snprintf(percent, sizeof(percent), "%d%%", static_cast<int>(share));
  return phase + "  " + Clock(seconds, hours) + " / " + Clock(lengthSeconds, hours) + "  " +
         percent;
}

std::string BatchProgressLine(int32_t done, int32_t total, double secondsLeft) {
  std::string line = std::to_string(done) + " of " + std::to_string(total) +
                     (total == 1 ? " song done" : " songs done");
  if (secondsLeft >= 0.0) {
    line += ", " + Clock(secondsLeft, secondsLeft >= kSecondsPerHour) + " left";
  }
  return line;
}

void ProgressMeter::Init(FILE* to, bool enabled) {
  to_ = to;
  enabled_ = enabled;
  began_ = std::chrono::steady_clock::now();
  lastDrawn_ = began_;
}

void ProgressMeter::Phase(const std::string& words, double lengthSeconds, int32_t rate) {
  words_ = words;
  length_ = lengthSeconds;
  rate_ = rate;
  frames_ = 0;
  calls_ = 0;
}

void ProgressMeter::Advance(int32_t frames) {
  frames_ += frames;
  if (!enabled_ || ++calls_ < kCallsPerLook) return;
  calls_ = 0;
  const auto now = std::chrono::steady_clock::now();
  if (std::chrono::duration<double>(now - began_).count() < kQuietSeconds ||
      std::chrono::duration<double>(now - lastDrawn_).count() < kRedrawSeconds) {
    return;
  }
  lastDrawn_ = now;
  // Carriage return, the line, then erase what a longer earlier line left to its right.
  std::fprintf(to_, "\r%s\033[K",
               ProgressLine(words_, static_cast<double>(frames_) / rate_, length_).c_str());
  std::fflush(to_);
  drawn_ = true;
}

void ProgressMeter::Clear() {
  if (!drawn_) return;
  std::fprintf(to_, "\r\033[K");
  std::fflush(to_);
  drawn_ = false;
}
