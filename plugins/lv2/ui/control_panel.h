// The window's six controls: their values, what a drag, the wheel or a key does to them, which
// press is half of a double-click, and the preset they came from. For the LV2 window; plain
// data, no X11, so the rules are tested on their own.
#pragma once

#include <cstdint>

#include "live/factory_presets.h"
#include "lv2_ports.h"

constexpr int32_t kNoControl = -1;
// A drag moves one step per this many pixels (at scale 1), upward to raise; in fine mode
// (the modifier held) one step per kFinePixelsPerStep, so every value is reachable by hand.
constexpr double kPixelsPerStep = 2.0;
constexpr double kFinePixelsPerStep = 12.0;
// Steps per wheel notch, and in fine mode.
constexpr int32_t kWheelSteps = 4;
constexpr int32_t kFineWheelSteps = 1;
// Two presses on one control this close together (X server time, ms) are a double-click.
constexpr uint32_t kDoubleClickMs = 400;

enum class Key { kUp, kDown, kLeft, kRight, kNext, kPrevious, kOther };

// What the preset button names: the preset the controls came from, and whether any control
// has moved from it since.
struct ShownPreset {
  int32_t preset;  // -1: none
  bool modified;
};

struct ControlPanel {
  int32_t values[kControlPorts];  // each parameter's value, within its range
  int32_t focus;                  // the control the keys act on, or kNoControl
  int32_t dragControl;            // the control being dragged, or kNoControl
  double dragAnchorY;             // pointer y (pixels) where the drag's current stretch began
  double dragLastY;               // pointer y at the drag's latest motion
  int32_t dragAnchorValue;        // the value there
  bool dragFine;                  // whether that stretch is in fine mode
  int32_t lastPressControl;       // for double-clicks: the control and time of the last press
  uint32_t lastPressTime;
  int32_t basePreset;  // the preset last chosen or last matched, or -1

  // Every control at its parameter's default; nothing focused or dragged.
  void Init();

  // The host's value for a port (a float, as the port carries it), taken as the plug-in takes
  // it: rounded and held in range; NaN leaves the value. A control being dragged follows the
  // host too, and the drag goes on from there. Returns whether the value changed.
  bool SetFromHost(uint32_t port, float value);

  // A button press on `control` at pointer y `y` at server time `time`: focuses it, and either
  // is the second press of a double-click (returns true; no drag starts) or starts a drag, in
  // fine mode where `fine` (the modifier held as it was pressed).
  bool Press(int32_t control, double y, uint32_t time, bool fine);
  // The pointer at y during a drag; `fine` is whether the modifier is held. Switching modes
  // mid-drag starts a new stretch where the pointer is, so the value never jumps.
  bool Drag(double y, bool fine, double scale);
  void Release();

  // Wheel notches on `control` (positive: up, raising the value).
  bool Wheel(int32_t control, int32_t notches, bool fine);
  // A key on the focused control: arrows step it, Tab and Shift-Tab move the focus.
  bool Keystroke(Key key);

  // The factory preset whose six values the controls hold, or -1.
  int32_t MatchingPreset() const;
  // All six controls set to the preset's values; whether any changed.
  bool ChoosePreset(int32_t preset);
  // The preset the controls hold, or else the one they came from, marked as modified.
  ShownPreset Shown() const;

  // The value held in range; whether it changed.
  bool Set(int32_t control, int64_t value);
};
