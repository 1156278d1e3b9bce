// A progress line on standard error for renders that take a while: the song position against
// its length, redrawn in place. Drawn only on a terminal, and only once a render has run for
// about two seconds, so quick renders and logs see nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// "writing out.wav  1:23 / 4:56  28%": minutes and seconds, with hours once the length has
// them; the share stops at 100% while the tail plays past the song's end.
std::string ProgressLine(const std::string& phase, double seconds, double lengthSeconds);

// "3 of 12 songs done, 1:05 left" for a batch; without the time while `secondsLeft` is below 0
// (no song has finished to judge it by).
std::string BatchProgressLine(int32_t done, int32_t total, double secondsLeft);

class ProgressMeter {
 public:
  // `enabled`: whether `to` is a terminal. The two seconds count from here, across phases.
  void Init(FILE* to, bool enabled);
  // A new phase from position 0: its words, the song's length and the frames per second.
  void Phase(const std::string& words, double lengthSeconds, int32_t rate);
  // Frames rendered in the current phase; redraws now and then.
  void Advance(int32_t frames);
  // Removes the line, if one was drawn.
  void Clear();

 private:
  FILE* to_ = nullptr;
  bool enabled_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point began_;
  std::chrono::steady_clock::time_point lastDrawn_;
  std::string words_;
  double length_ = 0.0;
  int32_t rate_ = 1;
  int64_t frames_ = 0;
  int32_t calls_ = 0;
};
