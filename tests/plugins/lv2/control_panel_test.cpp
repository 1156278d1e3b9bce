// The window's control rules where X input cannot reach them cheaply: the host moving a control
// during a drag, double-clicks across the server clock's wrap, the focus's wrap, presets and
// their modified mark.
#include "control_panel.h"

#include <gtest/gtest.h>

#include "machine/param_table.h"

namespace {

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override { panel.Init(); }
  ControlPanel panel;
};

TEST_F(PanelTest, AHostChangeDuringADragGoesOnFromThePointer) {
  panel.Press(kParamShape, 100.0, 0, false);
  EXPECT_TRUE(panel.Drag(90.0, false, 1.0));  // 10 px up: 5 steps
  EXPECT_EQ(panel.values[kParamShape], 37);
  EXPECT_TRUE(panel.SetFromHost(kParamShape, 64.0f));
  EXPECT_TRUE(panel.Drag(80.0, false, 1.0));  // 10 px more from where the host's value came
  EXPECT_EQ(panel.values[kParamShape], 69);
}

struct ClickCase {
  const char* name;
  int32_t secondControl;
  uint32_t firstTime, secondTime;  // server time, ms
  bool doubleClick;
};
const ClickCase kClickCases[] = {
    {"within the interval", kParamDecay, 1000, 1000 + kDoubleClickMs, true},
    {"just too slow", kParamDecay, 1000, 1000 + kDoubleClickMs + 1, false},
    {"across the server clock's wrap", kParamDecay, 0xffffff00u, 0x10u, true},
    {"on another control", kParamRelease, 1000, 1010, false},
};

TEST_F(PanelTest, DoubleClicks) {
  for (const ClickCase& c : kClickCases) {
    SCOPED_TRACE(c.name);
    panel.Init();
    panel.values[kParamDecay] = panel.values[kParamRelease] = 90;
    panel.Press(kParamDecay, 0.0, c.firstTime, false);
    panel.Release();
    EXPECT_EQ(panel.Press(c.secondControl, 0.0, c.secondTime, false), c.doubleClick);
    EXPECT_EQ(panel.values[c.secondControl], 90) << "a press moves no value";
    // The second press of a double-click starts no drag; any other does.
    EXPECT_EQ(panel.Drag(-100.0, false, 1.0), !c.doubleClick);
  }
}

TEST_F(PanelTest, TheFocusWrapsRound) {
  EXPECT_FALSE(panel.Keystroke(Key::kNext));
  EXPECT_EQ(panel.focus, 0) << "the first Tab focuses the first control";
  EXPECT_FALSE(panel.Keystroke(Key::kPrevious));
  EXPECT_EQ(panel.focus, kParamRelease);
  EXPECT_FALSE(panel.Keystroke(Key::kNext));
  EXPECT_EQ(panel.focus, 0);
}

TEST_F(PanelTest, NamesTheMatchingPreset) {
  EXPECT_EQ(panel.MatchingPreset(), -1) << "the defaults are no preset";
  for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
    for (uint32_t i = 0; i < kControlPorts; ++i) panel.values[i] = kFactoryPresets[p].values[i];
    EXPECT_EQ(panel.MatchingPreset(), p) << kFactoryPresets[p].label;
  }
}

// The button names the preset the controls hold, or the one they came from as modified.
TEST_F(PanelTest, ShowsThePresetTheyCameFrom) {
  const auto shown = [this] {
    return std::make_pair(panel.Shown().preset, panel.Shown().modified);
  };
  EXPECT_EQ(shown(), std::make_pair(-1, false)) << "the defaults are no preset";
  panel.ChoosePreset(2);
  EXPECT_EQ(shown(), std::make_pair(2, false));
  panel.Set(kParamDecay, panel.values[kParamDecay] + 1);
  EXPECT_EQ(shown(), std::make_pair(2, true));
  panel.Set(kParamDecay, panel.values[kParamDecay] - 1);
  EXPECT_EQ(shown(), std::make_pair(2, false)) << "back to the preset's values";
  // Values set one by one (a host loading a preset) name the preset they reach.
  for (uint32_t i = 0; i < kControlPorts; ++i)
    panel.SetFromHost(i, static_cast<float>(kFactoryPresets[5].values[i]));
  EXPECT_EQ(shown(), std::make_pair(5, false));
  panel.SetFromHost(kParamWaveform, 120.0f);
  EXPECT_EQ(shown(), std::make_pair(5, true));
}

}  // namespace
