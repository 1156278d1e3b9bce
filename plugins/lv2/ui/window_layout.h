// Where the LV2 window puts its parts at a size and scale: the title row with the MIDI light,
// the level meter and the preset button and menu, the six controls, the played period and its
// harmonics, the keyboard, the help line, and a control's right-click menu. Plain geometry for
// the painter and the tests.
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
constexpr int32_t kDefaultWidth = 800;
constexpr int32_t kDefaultHeight = 600;
constexpr int32_t kMinimumWidth = 560;
constexpr int32_t kMinimumHeight = 460;
// A right-click menu's rows at most: default, type a value, and the scale points.
constexpr int32_t kMenuRows = 10;
// Harmonics drawn, from the first: every one a Lowpass setting can keep.
constexpr int32_t kShownHarmonics = 128;

struct WindowLayout {
  double scale;  // every length below is multiplied by it
  bool keyboardShown;
  Rect title;     // the name and the rate the texts are at
  Rect activity;  // the MIDI light
  Rect meter;     // the output's level, from kMeterLowDb to 0 dBFS
  Rect clip;      // the clip light beside it
  Rect presetButton;
  Rect presetItems[kFactoryPresetCount];  // the menu's rows, below the button
  Rect controls[kControlPorts];           // one cell per control: name, dial, value text
  Rect dials[kControlPorts];              // the dial inside each cell
  Rect values[kControlPorts];             // the value's text below each dial, and its field
  Rect period;                            // the played period
  Rect harmonics;                         // its harmonics' levels
  Rect periodPlot, harmonicsPlot;         // inside them, within their axes' labels
  Rect keyboard;                          // empty where it is not shown
  Rect help;                              // the help line, two lines of text

  // The layout of a window `width` by `height` pixels, with or without the keyboard; sizes
  // below the minimum (times the scale) lay out as the minimum, and the window's parts are then
  // cut off, not squeezed.
  void Compute(int32_t width, int32_t height, double scaleFactor, bool withKeyboard = true);
  // The control under the point, or kNoControl.
  int32_t ControlAt(double x, double y) const;
  // The preset menu row under the point, or -1.
  int32_t PresetAt(double x, double y) const;
  // Row `row` of a right-click menu of `rows` rows opened at the point (x, y): below and right
  // of it, moved inside the window where it would leave it.
  Rect MenuRow(double x, double y, int32_t rows, int32_t row) const;
  // The column of harmonic `h` (1 to kShownHarmonics) in the harmonics' plot.
  Rect HarmonicColumn(int32_t h) const;

  double width, height;  // the laid-out size, at least the minimum
};
