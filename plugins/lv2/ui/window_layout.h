// Where the LV2 window puts its parts at a size and scale: the six controls, the preset button
// and menu, the played period and its harmonics. Plain geometry for the painter and the tests.
#pragma once

#include <cstdint>

#include "live/factory_presets.h"
#include "lv2_ports.h"

struct Rect {
  double x, y, w, h;
  bool Contains(double px, double py) const {
    return px >= x && px < x + w && py >= y && py < y + h;
  }
};

// The window's size at scale 1, in pixels, as first opened, and the least it lays out in.
constexpr int32_t kDefaultWidth = 720;
constexpr int32_t kDefaultHeight = 440;
constexpr int32_t kMinimumWidth = 480;
constexpr int32_t kMinimumHeight = 320;

struct WindowLayout {
  double scale;  // the host's scale factor: every length below is multiplied by it
  Rect title;    // the name and the rate the texts are at
  Rect presetButton;
  Rect presetItems[kFactoryPresetCount];  // the menu's rows, below the button
  Rect controls[kControlPorts];           // one cell per control: name, dial, value text
  Rect dials[kControlPorts];              // the dial inside each cell
  Rect period;                            // the played period
  Rect harmonics;                         // its harmonics' levels

  // The layout of a window `width` by `height` pixels; sizes below the minimum (times the
  // scale) lay out as the minimum, and the window's parts are then cut off, not squeezed.
  void Compute(int32_t width, int32_t height, double scaleFactor);
  // The control under the point, or kNoControl.
  int32_t ControlAt(double x, double y) const;
  // The preset menu row under the point, or -1.
  int32_t PresetAt(double x, double y) const;
};
