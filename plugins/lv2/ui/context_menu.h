// A control's right-click menu in the LV2 window: its default, a row that opens the field for
// a typed value, and the control's labelled values (the same scale points hosts list). Plain
// data for the glue, the painter and the tests.
#pragma once

#include <cstdint>

#include "value_texts.h"
#include "window_layout.h"

constexpr int32_t kMenuLabelSize = 96;
// A row's action: a value to set, or this marker for the row that opens the field.
constexpr int32_t kTypeValueRow = -1;
constexpr int32_t kDefaultRow = 0;

struct ContextMenu {
  int32_t control;  // the control it is for, or -1 while closed
  double x, y;      // where it was opened, window pixels
  int32_t rows;
  char labels[kMenuRows][kMenuLabelSize];
  int32_t actions[kMenuRows];  // each row's value, or kTypeValueRow

  void Init();
  // The menu of `control`, opened at (x, y), its texts from `texts`.
  void Open(int32_t control, double x, double y, const ValueTexts& texts);
  void Close() { control = -1; }
  bool IsOpen() const { return control >= 0; }
  // The row under the point in `layout`, or -1.
  int32_t RowAt(const WindowLayout& layout, double px, double py) const;
};
