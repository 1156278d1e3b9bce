// A control's right-click menu.
#include "context_menu.h"

#include <cstdio>
#include <cstring>

#include "machine/param_table.h"
#include "scale_points.h"

void ContextMenu::Init() {
  control = -1;
  x = y = 0.0;
  rows = 0;
}

// The control c indexes kParamSpecs unchecked, so it must be a valid control index. Two fixed rows
// come first; scale points fill the rest up to kMenuRows, and any beyond that are dropped.
void ContextMenu::Open(int32_t c, double px, double py, const ValueTexts& texts) {
  control = c;
  x = px;
  y = py;
  const int32_t defaultValue = kParamSpecs[c].defaultValue;
  char text[kValueTextSize];
  texts.Text(c, defaultValue, text);
  std::snprintf(labels[0], sizeof labels[0], "Default: %s", text);
  actions[0] = defaultValue;
  std::snprintf(labels[1], sizeof labels[1], "Type a value...");
  actions[1] = kTypeValueRow;
  rows = 2;
  for (const ScalePoint& point : ScalePointsOf(static_cast<uint32_t>(c))) {
    if (rows == kMenuRows) break;
    const int32_t value = static_cast<int32_t>(point.value);
    texts.Text(c, value, text);
    // Labels of values whose text is the same at every rate carry it already.
    if (std::strstr(point.label, text) != nullptr) {
      // For Lowpass 17, a text of "16 bins" is already inside "mellow (16 bins)", so the label
      // stands alone.
      std::snprintf(labels[rows], sizeof labels[rows], "%s", point.label);
    } else {
      std::snprintf(labels[rows], sizeof labels[rows], "%s: %s", text, point.label);
    }
    actions[rows] = value;
    ++rows;
  }
}

// Close resets only the control and leaves rows and position behind, so the open check keeps a
// closed menu from being hit.
int32_t ContextMenu::RowAt(const WindowLayout& layout, double px, double py) const {
  if (!IsOpen()) return -1;
  for (int32_t r = 0; r < rows; ++r) {
    if (layout.MenuRow(x, y, rows, r).Contains(px, py)) return r;
  }
  return -1;
}
