// The merged tempo map: pulses to seconds through the tempo changes of every track, checked
// against times worked out by hand.
#include "song/tempo_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kPpqn = 480;
constexpr uint32_t kQuarter = kPpqn;

struct TempoRow {
  const char* why;
  std::vector<SmfTempo> changes;  // track by track, as the reader gives them
  uint32_t pulses;
  double seconds;
  int32_t ppqn = kPpqn;
};

const TempoRow kRows[] = {
    {"no change: 120 BPM, half a second a quarter", {}, 3 * kQuarter, 1.5},
    {"a change at pulse 0 replaces the default", {{0, 1000000}}, 2 * kQuarter, 2.0},
    {"a change later: 0.5 s a quarter before, 0.25 s after",
     {{2 * kQuarter, 250000}},
     4 * kQuarter,
     1.0 + 0.5},
    {"exactly at the change", {{2 * kQuarter, 250000}}, 2 * kQuarter, 1.0},
    {"between two changes of two tracks, the later track's first",
     {{4 * kQuarter, 1000000}, {2 * kQuarter, 250000}},
     3 * kQuarter,
     1.0 + 0.25},
    {"after both changes of two tracks",
     {{4 * kQuarter, 1000000}, {2 * kQuarter, 250000}},
     5 * kQuarter,
     1.0 + 0.5 + 1.0},
    {"two tracks change on one pulse: the later track's holds",
     {{kQuarter, 250000}, {kQuarter, 2000000}},
     2 * kQuarter,
     0.5 + 2.0},
    {"one track changes twice on one pulse: its later change holds",
     {{kQuarter, 2000000}, {kQuarter, 250000}},
     2 * kQuarter,
     0.5 + 0.25},
    {"the slowest tempo, 2^24 - 1 us, over 2^31 - 1 pulses of a quarter each",
     {{0, 0xFFFFFF}},
     0x7FFFFFFF,
     16.777215 * 2147483647.0,
     1},
};

TEST(TempoMap, PulsesBecomeSecondsThroughEveryTracksChanges) {
  for (const TempoRow& r : kRows) {
    SCOPED_TRACE(r.why);
    TempoMap map;
    map.Build(r.changes, r.ppqn);
    EXPECT_NEAR(map.Seconds(r.pulses), r.seconds, 1e-9 * (1.0 + r.seconds));
  }
}

// A change on every pulse, from many tracks in reverse order: the map holds each once, in
// order, and each time adds up the spans before it.
TEST(TempoMap, ManyTracksOutOfOrderMergeIntoOneMap) {
  std::vector<SmfTempo> changes;
  constexpr uint32_t kTracks = 2000;
  for (uint32_t t = 0; t < kTracks; ++t)
    changes.push_back({kTracks - t, 1000000});  // 1 s a quarter
  TempoMap map;
  map.Build(changes, 1);
  ASSERT_EQ(map.spans.size(), kTracks + 1);  // the default span at pulse 0, then one per pulse
  for (size_t i = 1; i < map.spans.size(); ++i)
    EXPECT_LT(map.spans[i - 1].pulses, map.spans[i].pulses);
  EXPECT_DOUBLE_EQ(map.Seconds(1), 0.5);  // the default tempo up to the first change
  EXPECT_DOUBLE_EQ(map.Seconds(kTracks), 0.5 + (kTracks - 1));
}

}  // namespace
