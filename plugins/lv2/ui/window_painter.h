// Draws the LV2 window with Cairo: the six controls with their names and the machine's texts,
// the preset button and its open menu, the played period and its harmonics.
#pragma once

#include <cairo.h>

#include "control_panel.h"
#include "picture/played_period.h"
#include "value_texts.h"
#include "window_layout.h"

// Harmonics drawn, from the first, and the lowest level shown (dB below the strongest).
constexpr int32_t kShownHarmonics = 64;
constexpr double kShownFloorDb = -72.0;

struct WindowView {
  const WindowLayout* layout;
  const ControlPanel* panel;
  const ValueTexts* texts;
  const PlayedPeriod* period;  // computed for the panel's Waveform, Strength, Lowpass, Shape
  bool menuOpen;
};

void PaintWindow(cairo_t* cr, const WindowView& view);
