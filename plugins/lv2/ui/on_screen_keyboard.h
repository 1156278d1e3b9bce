// The window's keyboard of two octaves and a top key: where each key lies in its area, which
// key a point strikes and how hard, and the one key held. For the LV2 window; plain data.
#pragma once

#include <cstdint>

#include "window_layout.h"

constexpr int32_t kKeyboardLowestNote = 48;  // MIDI note of the leftmost key, a C
constexpr int32_t kKeyboardKeys = 25;        // two octaves and the C above them
constexpr int32_t kNoKey = -1;
// Black keys reach this far down the white ones, and are this wide, as fractions.
constexpr double kBlackKeyLength = 0.62;
constexpr double kBlackKeyWidth = 0.6;  // of a white key's width
// A key struck at its top plays this softly, at its bottom edge kLoudestVelocity: as on a piano,
// where a finger near the front edge strikes hardest.
constexpr int32_t kSoftestVelocity = 16;
constexpr int32_t kLoudestVelocity = 127;

// Whether the MIDI note is a black key.
bool IsBlackKey(int32_t note);
// The key's rectangle inside the keyboard's `area`.
Rect KeyRect(const Rect& area, int32_t note);
// The note under the point (black keys lie over the white ones), or kNoKey.
int32_t KeyAt(const Rect& area, double x, double y);
// The velocity of a strike on `note` at pointer height `y`.
int32_t VelocityAt(const Rect& area, int32_t note, double y);
