// The window's field for a typed value: the text being typed, and the control's value whose
// shown text is nearest to it ("17.4 ms", "1.5", "64 bins", "inf"). For the LV2 window; plain
// data, no X11.
#pragma once

#include <cstdint>

#include "value_texts.h"

// Room for a typed value, the terminating zero included.
constexpr int32_t kEntrySize = 32;

struct NumberEntry {
  int32_t control;  // the control being typed for, or -1 while the field is closed
  char text[kEntrySize];
  int32_t length;
  bool replace;  // the text is the control's own, and the first keystroke replaces it

  void Init();
  // Opens the field for `control`, holding `current` (the control's text) until a key is typed.
  void Open(int32_t control, const char* current);
  void Close();
  bool IsOpen() const { return control >= 0; }
  // A typed printable character; a full field takes no more.
  void Type(char c);
  // Backspace: the last character goes (the whole text while it is the control's own).
  void Erase();
};

// A typed quantity: its number and whether it named seconds ("2 s"); "inf" is infinity.
// Either '.' or ',' separates the decimals, as people type them. False where no number leads.
bool ParseQuantity(const char* text, double& number, bool& seconds);

// The value of `control` whose text (as `texts` shows it) is nearest to `typed`: a time in ms
// unless typed in s, a number otherwise. Past the range's end, the end. The lower value on a
// tie. False where `typed` holds no number.
bool NearestValue(const ValueTexts& texts, int32_t control, const char* typed, int32_t& value);
