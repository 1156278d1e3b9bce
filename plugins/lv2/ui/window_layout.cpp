// The LV2 window's geometry.
#include "window_layout.h"

#include "control_panel.h"

namespace {
// Lengths at scale 1, in pixels.
constexpr double kMargin = 12.0;
constexpr double kTitleHeight = 32.0;
constexpr double kPresetButtonWidth = 180.0;
constexpr double kPresetRowHeight = 26.0;
constexpr double kControlsHeight = 150.0;
constexpr double kDialSize = 72.0;
constexpr double kNameHeight = 22.0;  // the control's name above its dial
}  // namespace

// Sizes below the minimum are raised to it before anything is placed. At scale 1 the picture
// height is then at least 320 - 218 - 12 = 90 and cannot go negative.
void WindowLayout::Compute(int32_t width, int32_t height, double scaleFactor) {
  // A zero, negative or NaN scale fails the comparison and counts as 1.
  scale = scaleFactor > 0.0 ? scaleFactor : 1.0;
  const double s = scale;
  const double w = width > kMinimumWidth * s ? width : kMinimumWidth * s;
  const double h = height > kMinimumHeight * s ? height : kMinimumHeight * s;
  const double m = kMargin * s;

  title = {m, m, w - 2 * m, kTitleHeight * s};
  presetButton = {w - m - kPresetButtonWidth * s, m, kPresetButtonWidth * s, kTitleHeight * s};
  for (int32_t i = 0; i < kFactoryPresetCount; ++i) {
    // Rows are placed whether or not the menu is open, and they overlap the controls.
    presetItems[i] = {presetButton.x, presetButton.y + presetButton.h + i * kPresetRowHeight * s,
                      presetButton.w, kPresetRowHeight * s};
  }

  const double top = title.y + title.h + m;
  const double cellWidth = (w - 2 * m) / kControlPorts;
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    controls[i] = {m + i * cellWidth, top, cellWidth, kControlsHeight * s};
    // At 720 wide a cell is (720 - 24) / 6 = 116 and the dial keeps 72. At 480 the cell is 76, so
    // the dial shrinks to 64.
    const double dial = kDialSize * s < cellWidth - m ? kDialSize * s : cellWidth - m;
    dials[i] = {controls[i].x + (cellWidth - dial) / 2, top + kNameHeight * s, dial, dial};
  }

  const double pictureTop = top + kControlsHeight * s + m;
  const double pictureHeight = h - pictureTop - m;
  const double half = (w - 3 * m) / 2;
  period = {m, pictureTop, half, pictureHeight};
  harmonics = {2 * m + half, pictureTop, half, pictureHeight};
}

// Cells abut, and a point on a shared edge belongs to the right-hand cell.
int32_t WindowLayout::ControlAt(double x, double y) const {
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    if (controls[i].Contains(x, y)) return static_cast<int32_t>(i);
  }
  return kNoControl;
}

// The caller must know whether the menu is open, as this does not.
int32_t WindowLayout::PresetAt(double x, double y) const {
  for (int32_t i = 0; i < kFactoryPresetCount; ++i) {
    if (presetItems[i].Contains(x, y)) return i;
  }
  return -1;
}
