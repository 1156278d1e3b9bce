// Draws the LV2 window with Cairo: the title row with the MIDI light, the level meter and the
// preset button, the six controls with their names and the machine's texts (or the field for a
// typed value), the played period and its harmonics on their axes, the keyboard, the help line,
// and the open menus.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "context_menu.h"
#include "control_panel.h"
#include "number_entry.h"
#include "picture/played_period.h"
#include "value_texts.h"
#include "window_layout.h"

// The lowest level of a harmonic shown (dB below the strongest), and the grid's step.
constexpr double kShownFloorDb = -72.0;
constexpr double kGridStepDb = 12.0;
// The meter's scale, in dBFS: its left end, and full scale at its right end.
constexpr double kMeterLowDb = -60.0;

// What the pointer is over, for hover feedback and the help line.
enum class Hover {
  kNothing,
  kControl,  // hoverIndex: the control
  kPresetButton,
  kPresetRow,  // hoverIndex: the row
  kMenuRow,    // hoverIndex: the right-click menu's row
  kKeyboard,
  kActivity,
  kMeter,
  kPicture,
};

struct WindowView {
  const WindowLayout* layout;
  const ControlPanel* panel;
  const ValueTexts* texts;
  const PlayedPeriod* period;  // computed for the panel's Waveform, Strength, Lowpass, Shape
  const NumberEntry* entry;
  const ContextMenu* menu;
  bool presetMenuOpen;
  Hover hover;
  int32_t hoverIndex;
  int32_t heldKey;  // the keyboard's held note, or kNoKey
  double levelDb;   // the output's peak, dBFS
  bool clipLit;
  bool activityLit;
};

// The help line's text for what the pointer is over: a control's name and what it does, in the
// words of the plug-in's port comments, or what another part does.
void HelpText(const WindowView& view, char* out, int32_t size);

void PaintWindow(cairo_t* cr, const WindowView& view);
