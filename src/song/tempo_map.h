// The song's one tempo map, merged from the tempo changes of all its tracks: pulses to seconds.
// Built once per song in O(n log n), so a file of thousands of tracks each with its own tempo
// changes loads as fast as one track holding them all.
#pragma once

#include <cstdint>
#include <vector>

#include "song/smf_reader.h"

constexpr uint32_t kDefaultMicrosecondsPerQuarter = 500000;  // 120 BPM until a tempo change

struct TempoSpan {
  uint32_t pulses;  // where this tempo starts
  double seconds;   // the time of that pulse
  double secondsPerPulse;
};

struct TempoMap {
  // `changes` in track order, each track's in file order (as the reader gives them). Where
  // several changes fall on one pulse, the last of them in that order holds.
  void Build(std::vector<SmfTempo> changes, int32_t pulsesPerQuarter);
  // Seconds from the start of the song to `pulses`.
  double Seconds(uint32_t pulses) const;

  std::vector<TempoSpan> spans;  // by pulses, the first at pulse 0
};
