// The LV2 window's geometry.
#include "window_layout.h"

#include "control_panel.h"

namespace {
// Lengths at scale 1, in pixels.
constexpr double kMargin = 12.0;
constexpr double kTitleHeight = 32.0;
constexpr double kPresetButtonWidth = 200.0;
constexpr double kPresetRowHeight = 26.0;
constexpr double kControlsHeight = 150.0;
constexpr double kDialSize = 72.0;
constexpr double kNameHeight = 22.0;   // the control's name above its dial
constexpr double kValueHeight = 24.0;  // the value's text below it
constexpr double kKeyboardHeight = 84.0;
constexpr double kHelpHeight = 36.0;
constexpr double kLightSize = 12.0;
constexpr double kMeterWidth = 110.0;
constexpr double kMenuWidth = 290.0;
constexpr double kMenuRowHeight = 24.0;
// Room kept for a picture's title and its axes' labels around its plot.
constexpr double kPlotTop = 24.0;
constexpr double kPlotLeft = 34.0;
constexpr double kPlotBottom = 16.0;
constexpr double kPlotRight = 8.0;

// Takes the label margins off a picture's panel. A panel 382 by 232 at scale 1 leaves a plot of
// 340 by 192. A small enough panel gives a width or height of zero or less, so whoever draws in
// the plot has to test for that.
Rect Plot(const Rect& r, double s) {
  return {r.x + kPlotLeft * s, r.y + kPlotTop * s, r.w - (kPlotLeft + kPlotRight) * s,
          r.h - (kPlotTop + kPlotBottom) * s};
}
}  // namespace

void WindowLayout::Compute(int32_t widthPx, int32_t heightPx, double scaleFactor,
                           bool withKeyboard) {
  // A zero, negative or NaN scale fails this test and becomes 1, so the products below stay
  // usable.
  scale = scaleFactor > 0.0 ? scaleFactor : 1.0;
  keyboardShown = withKeyboard;
  const double s = scale;
  // The minimum grows with the scale: at scale 2 the least width is 1120 pixels.
  const double w = widthPx > kMinimumWidth * s ? widthPx : kMinimumWidth * s;
  const double h = heightPx > kMinimumHeight * s ? heightPx : kMinimumHeight * s;
  width = w;
  height = h;
  const double m = kMargin * s;

  title = {m, m, w - 2 * m, kTitleHeight * s};
  presetButton = {w - m - kPresetButtonWidth * s, m, kPresetButtonWidth * s, kTitleHeight * s};
  for (int32_t i = 0; i < kFactoryPresetCount; ++i) {
    presetItems[i] = {presetButton.x, presetButton.y + presetButton.h + i * kPresetRowHeight * s,
                      presetButton.w, kPresetRowHeight * s};
  }
  // Right to left before the preset button: the clip light, the meter, the MIDI light.
  const double lightY = m + (kTitleHeight - kLightSize) * s / 2;
  // Each x builds on the part to its right, so the order matters. In an 800 pixel window at scale
  // 1 the button starts at 588, the clip light at 564, the meter at 450 and the MIDI light at 426.
  clip = {presetButton.x - m - kLightSize * s, lightY, kLightSize * s, kLightSize * s};
  meter = {clip.x - s * 4 - kMeterWidth * s, lightY, kMeterWidth * s, kLightSize * s};
  activity = {meter.x - m - kLightSize * s, lightY, kLightSize * s, kLightSize * s};

  const double top = title.y + title.h + m;
  const double cellWidth = (w - 2 * m) / kControlPorts;
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    controls[i] = {m + i * cellWidth, top, cellWidth, kControlsHeight * s};
    // The dial gives way in a narrow cell, keeping a margin's width free. Six cells in 560 pixels
    // are 89.3 wide, which leaves 77.3, so the dial still has its full 72.
    const double dial = kDialSize * s < cellWidth - m ? kDialSize * s : cellWidth - m;
    dials[i] = {controls[i].x + (cellWidth - dial) / 2, top + kNameHeight * s, dial, dial};
    values[i] = {controls[i].x + 6 * s, dials[i].y + dial + 4 * s, cellWidth - 12 * s,
                 kValueHeight * s};
  }

  help = {m, h - m - kHelpHeight * s, w - 2 * m, kHelpHeight * s};
  const double keyboardHeight = withKeyboard ? kKeyboardHeight * s : 0.0;
  // Built upwards from the help line. Without the keyboard the height is 0, and Contains is then
  // false for every point.
  keyboard = {m, help.y - m / 2 - keyboardHeight, w - 2 * m, keyboardHeight};
  const double pictureTop = top + kControlsHeight * s + m;
  const double pictureBottom = withKeyboard ? keyboard.y - m : help.y - m / 2;
  const double pictureHeight = pictureBottom - pictureTop;
  const double half = (w - 3 * m) / 2;
  period = {m, pictureTop, half, pictureHeight};
  harmonics = {2 * m + half, pictureTop, half, pictureHeight};
  periodPlot = Plot(period, s);
  harmonicsPlot = Plot(harmonics, s);
}

// Harmonics count from 1, so harmonic 1 starts at the plot's left edge. A 340 pixel plot gives
// slots of about 2.66 pixels.
Rect WindowLayout::HarmonicColumn(int32_t h) const {
  const double slot = harmonicsPlot.w / kShownHarmonics;
  return {harmonicsPlot.x + (h - 1) * slot, harmonicsPlot.y, slot, harmonicsPlot.h};
}

int32_t WindowLayout::ControlAt(double x, double y) const {
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    if (controls[i].Contains(x, y)) return static_cast<int32_t>(i);
  }
  return kNoControl;
}

// Tests the rows whether or not the menu is open; the caller has to know that. They overlap the
// controls' cells.
int32_t WindowLayout::PresetAt(double x, double y) const {
  for (int32_t i = 0; i < kFactoryPresetCount; ++i) {
    if (presetItems[i].Contains(x, y)) return i;
  }
  return -1;
}

Rect WindowLayout::MenuRow(double x, double y, int32_t rows, int32_t row) const {
  const double s = scale;
  const double menuWidth = kMenuWidth * s;
  const double rowHeight = kMenuRowHeight * s;
  // A menu opened at x 700 in an 800 pixel window moves left to 510. One larger than the window
  // starts at 0 and runs off the far side.
  const double left = x + menuWidth <= width ? x : (width - menuWidth > 0 ? width - menuWidth : 0);
  const double menuHeight = rows * rowHeight;
  const double top =
      y + menuHeight <= height ? y : (height - menuHeight > 0 ? height - menuHeight : 0);
  return {left, top + row * rowHeight, menuWidth, rowHeight};
}
