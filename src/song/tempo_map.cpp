// The song's one tempo map, merged from the tempo changes of all its tracks.
#include "song/tempo_map.h"

#include <algorithm>

namespace {

constexpr double kMicrosecondsPerSecond = 1000000.0;

double SecondsPerPulse(uint32_t microsecondsPerQuarter, int32_t pulsesPerQuarter) {
  return microsecondsPerQuarter / (static_cast<double>(pulsesPerQuarter) * kMicrosecondsPerSecond);
}

}  // namespace

void TempoMap::Build(std::vector<SmfTempo> changes, int32_t pulsesPerQuarter) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const SmfTempo& a, const SmfTempo& b) { return a.pulses < b.pulses; });
  spans.clear();
  spans.reserve(changes.size() + 1);
  spans.push_back(
      TempoSpan{0, 0.0, SecondsPerPulse(kDefaultMicrosecondsPerQuarter, pulsesPerQuarter)});
  for (const SmfTempo& c : changes) {
    const double perPulse = SecondsPerPulse(c.microsecondsPerQuarter, pulsesPerQuarter);
    TempoSpan& last = spans.back();
    if (c.pulses == last.pulses) {
      last.secondsPerPulse = perPulse;  // the later change on the same pulse holds
      continue;
    }
    spans.push_back(TempoSpan{c.pulses, Seconds(c.pulses), perPulse});
  }
}

double TempoMap::Seconds(uint32_t pulses) const {
  // The last span starting at or before `pulses`; the first starts at 0, so there is one.
  const auto after = std::upper_bound(spans.begin(), spans.end(), pulses,
                                      [](uint32_t p, const TempoSpan& s) { return p < s.pulses; });
  const TempoSpan& s = *(after - 1);
  return s.seconds + static_cast<double>(pulses - s.pulses) * s.secondsPerPulse;
}
