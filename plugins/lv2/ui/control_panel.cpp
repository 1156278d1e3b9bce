// The window's six controls and the rules of drag, wheel, double-click and keys.
#include "control_panel.h"

#include <cmath>

#include "live/control_value.h"
#include "machine/param_table.h"

void ControlPanel::Init() {
  for (uint32_t i = 0; i < kControlPorts; ++i) values[i] = kParamSpecs[i].defaultValue;
  focus = kNoControl;
  dragControl = kNoControl;
  dragAnchorY = 0.0;
  dragLastY = 0.0;
  dragAnchorValue = 0;
  dragFine = false;
  lastPressControl = kNoControl;
  lastPressTime = 0;
  basePreset = -1;
}

// Clamps before comparing, so pushing past the end of a range reports no change. Whenever the new
// values equal a factory preset, that preset becomes the base Shown falls back on after later
// edits.
bool ControlPanel::Set(int32_t control, int64_t value) {
  const int32_t held = HeldToRange(value, kParamSpecs[control]);
  if (values[control] == held) return false;
  values[control] = held;
  const int32_t match = MatchingPreset();
  if (match >= 0) basePreset = match;
  return true;
}

bool ControlPanel::SetFromHost(uint32_t port, float value) {
  if (port >= kControlPorts) return false;
  const int32_t control = static_cast<int32_t>(port);
  const bool changed = Set(control, ControlValue(value, kParamSpecs[port], values[port]));
  // The drag goes on from the host's value, where the pointer is now.
  if (changed && dragControl == control) {
    // Without a new anchor the next Drag would count from the old value: a drag begun at 40 would
    // jump back near 40 after the host had set 100.
    dragAnchorY = dragLastY;
    dragAnchorValue = values[control];
  }
  return changed;
}

// Returns true only for the second press of a double-click, which also ends the drag the first
// press began; an ordinary press starts a drag and returns false.
bool ControlPanel::Press(int32_t control, double y, uint32_t time, bool fine) {
  if (control < 0 || control >= static_cast<int32_t>(kControlPorts)) return false;
  focus = control;
  // Server time wraps after 49 days; unsigned subtraction measures across the wrap.
  const bool doubleClick = lastPressControl == control && time - lastPressTime <= kDoubleClickMs;
  if (doubleClick) {
    lastPressControl = kNoControl;  // a third press starts a new pair
    dragControl = kNoControl;
    return true;
  }
  lastPressControl = control;
  lastPressTime = time;
  dragControl = control;
  dragAnchorY = y;
  dragLastY = y;
  dragAnchorValue = values[control];
  dragFine = fine;
  return false;
}

bool ControlPanel::ChoosePreset(int32_t preset) {
  bool changed = false;
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    // Set stands left of the || so that it runs for every control even after one has changed.
    changed = Set(static_cast<int32_t>(i), kFactoryPresets[preset].values[i]) || changed;
  }
  // Set again here because a Set that changes nothing leaves basePreset alone.
  basePreset = preset;
  return changed;
}

// The flag is true when the values have moved away from the base preset; before any preset has
// matched or been chosen, the result is -1 and false.
ShownPreset ControlPanel::Shown() const {
  const int32_t match = MatchingPreset();
  if (match >= 0) return {match, false};
  return {basePreset, basePreset >= 0};
}

bool ControlPanel::Drag(double y, bool fine, double scale) {
  if (dragControl == kNoControl) return false;
  dragLastY = y;
  // Switching between fine and coarse restarts the count here, since the old distance divided by
  // the new step size would make the value jump.
  if (fine != dragFine) {
    dragAnchorY = y;
    dragAnchorValue = values[dragControl];
    dragFine = fine;
    return false;
  }
  const double pixels = (fine ? kFinePixelsPerStep : kPixelsPerStep) * scale;
  // Upward (smaller y) raises; whole steps only, toward zero, so a small jitter does nothing.
  const double steps = std::trunc((dragAnchorY - y) / pixels);
  // Steps count from the anchor, not from the last value, so repeated small moves add up. From 120
  // with a maximum of 128, dragging 20 steps up holds 128, and the pointer must come back more
  // than 12 steps before the value falls.
  if (!Set(dragControl, dragAnchorValue + static_cast<int64_t>(steps))) return false;
  lastPressControl = kNoControl;  // a press that became a drag is no half of a double-click
  return true;
}

void ControlPanel::Release() { dragControl = kNoControl; }

bool ControlPanel::Wheel(int32_t control, int32_t notches, bool fine) {
  if (control < 0 || control >= static_cast<int32_t>(kControlPorts)) return false;
  focus = control;
  const int64_t step = fine ? kFineWheelSteps : kWheelSteps;
  return Set(control, values[control] + step * notches);
}

// Moving the focus returns false because no value changes. With six controls, kPrevious from 0
// gives (0 + 6 - 1) % 6 = 5; adding count keeps the remainder from going negative.
bool ControlPanel::Keystroke(Key key) {
  const int32_t count = static_cast<int32_t>(kControlPorts);
  switch (key) {
    case Key::kNext:
      focus = focus == kNoControl ? 0 : (focus + 1) % count;
      return false;
    case Key::kPrevious:
      focus = focus == kNoControl ? count - 1 : (focus + count - 1) % count;
      return false;
    default:
      break;
  }
  if (focus == kNoControl) return false;
  switch (key) {
    case Key::kUp:
    case Key::kRight:
      return Set(focus, values[focus] + 1);
    case Key::kDown:
    case Key::kLeft:
      return Set(focus, values[focus] - 1);
    default:
      return false;
  }
}

// If two presets held the same values, the earlier row would win.
int32_t ControlPanel::MatchingPreset() const {
  for (int32_t p = 0; p < kFactoryPresetCount; ++p) {
    bool same = true;
    for (uint32_t i = 0; i < kControlPorts; ++i)
      same = same && kFactoryPresets[p].values[i] == values[i];
    if (same) return p;
  }
  return -1;
}
