// The labelled values the Turtle and the window share: every input control has some, inside
// its range and in rising order, its default among them, each label once; a label that carries the
// machine's text for its value carries it exactly, at every rate; no label names a time that holds
// at one rate.
#include "scale_points.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "live/live_machine.h"
#include "lv2_ports.h"

namespace {

struct Range {
  double low, high, def;
};

Range RangeOf(uint32_t port) {
  if (port < kControlPorts) {
    const ParameterSpec& s = kParamSpecs[port];
    return {double(s.minValue), double(s.maxValue), double(s.defaultValue)};
  }
  if (port == kPortVolume) return {kVolumeLowestDb, kVolumeHighestDb, kVolumeDefaultDb};
  return {kLevelLowestDb, kLevelHighestDb, kLevelLowestDb};
}

TEST(ScalePoints, EveryInputControlHasPointsInsideItsRangeWithItsDefault) {
  for (uint32_t port = 0; port < kPortCount; ++port) {
    const bool input = port < kControlPorts || port == kPortVolume;
    if (!input) continue;
    SCOPED_TRACE("port " + std::to_string(port));
    const auto points = ScalePointsOf(port);
    ASSERT_GE(points.size(), 2u);
    const Range r = RangeOf(port);
    bool hasDefault = false;
    std::set<std::string> labels;
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_GE(points[i].value, r.low) << points[i].label;
      EXPECT_LE(points[i].value, r.high) << points[i].label;
      if (i > 0) {
        EXPECT_GT(points[i].value, points[i - 1].value) << "rising";
      }
      if (points[i].value == r.def) hasDefault = true;
      EXPECT_TRUE(labels.insert(points[i].label).second) << "twice: " << points[i].label;
    }
    EXPECT_TRUE(hasDefault);
  }
}

TEST(ScalePoints, TheTableHoldsEachPortsPointsTogether) {
  size_t total = 0;
  for (uint32_t port = 0; port < kPortCount; ++port) {
    for (const ScalePoint& p : ScalePointsOf(port)) EXPECT_EQ(p.port, port) << p.label;
    total += ScalePointsOf(port).size();
  }
  EXPECT_EQ(total, kScalePoints.size()) << "a port's points all in one stretch";
  EXPECT_TRUE(ScalePointsOf(kPortCount).empty());
  EXPECT_TRUE(ScalePointsOf(kPortActivity).empty());
}

// A label's text in brackets at its end, or "".
std::string Bracketed(const std::string& label) {
  if (label.empty() || label.back() != ')') return "";
  const size_t open = label.rfind('(');
  return open == std::string::npos ? "" : label.substr(open + 1, label.size() - open - 2);
}

TEST(ScalePoints, LabelsCarryTheMachinesTextWhereItHoldsAtEveryRate) {
  for (int32_t rate : {8000, 44100, 48000, 96000, 768000}) {
    SCOPED_TRACE(rate);
    LiveMachine live;
    ASSERT_TRUE(live.Create(rate));
    for (uint32_t port = 0; port < kControlPorts; ++port) {
      for (const ScalePoint& p : ScalePointsOf(port)) {
        const char* text =
            live.ValueText(static_cast<int32_t>(port), static_cast<int32_t>(p.value));
        const std::string shown = Bracketed(p.label);
        const bool timed =
            (port == kParamDecay || port == kParamRelease) &&
            std::string(text != nullptr ? text : "").find(" ms") != std::string::npos;
        if (text == nullptr || timed) {
          EXPECT_EQ(shown, "") << "no text of the machine's, or one that moves with the rate: "
                               << p.label;
        } else {
          EXPECT_EQ(shown, text) << p.label;
        }
      }
    }
    live.Destroy();
  }
}

}  // namespace
