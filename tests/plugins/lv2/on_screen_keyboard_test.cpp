// The window's keyboard: which key a point strikes, black keys over white, and the velocity
// from where the key is struck.
#include "on_screen_keyboard.h"

#include <gtest/gtest.h>

namespace {

// Fifteen white keys of 20 px: C3 (48) at 0..20, D at 20..40, ... C5 (72) at 280..300. Black
// keys are 12 px wide over the line between two white keys, 62 px of 100 long.
const Rect kArea{0, 0, 300, 100};

struct KeyCase {
  double x, y;
  int32_t note;
};
const KeyCase kKeyCases[] = {
    {1, 90, 48},         // the lowest C
    {10, 50, 48},        // its middle, clear of the black key
    {19, 90, 48},        // below C#, still C
    {19, 30, 49},        // C# over the line between C and D
    {25, 61, 49},        // C#'s lowest row
    {25, 62, 50},        // just below it: D
    {45, 30, 51},        // D#
    {60, 30, 53},        // the line between E and F: no black key, so F
    {120, 30, 58},       // A# over the line between A and B
    {139, 30, 59},       // B beside it
    {299, 99, 72},       // the top C's corner
    {300, 50, kNoKey},   // just past the right end
    {-1, 50, kNoKey},    // just before the left end
    {150, 100, kNoKey},  // below the keys
};

TEST(OnScreenKeyboardTest, KeyAt) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(KeyAt(kArea, c.x, c.y), c.note);
  }
}

TEST(OnScreenKeyboardTest, TwoOctavesAndTheTopC) {
  int32_t black = 0;
  for (int32_t note = kKeyboardLowestNote; note < kKeyboardLowestNote + kKeyboardKeys; ++note) {
    black += IsBlackKey(note);
  }
  EXPECT_EQ(kKeyboardKeys, 25);
  EXPECT_EQ(black, 10);
  EXPECT_FALSE(IsBlackKey(kKeyboardLowestNote));
  EXPECT_FALSE(IsBlackKey(kKeyboardLowestNote + kKeyboardKeys - 1));
}

struct VelocityCase {
  int32_t note;
  double y;
  int32_t velocity;
};
const VelocityCase kVelocityCases[] = {
    {48, 0, kSoftestVelocity},    // the white key's top
    {48, 100, kLoudestVelocity},  // its bottom edge
    {48, 50, 72},                 // halfway: 16 + 111 / 2, rounded
    {48, -10, kSoftestVelocity},  // held at the ends
    {48, 140, kLoudestVelocity},
    {49, 62, kLoudestVelocity},  // a black key's own bottom edge
    {49, 31, 72},
};

TEST(OnScreenKeyboardTest, VelocityFromWhereTheKeyIsStruck) {
  for (const VelocityCase& c : kVelocityCases) {
    SCOPED_TRACE(testing::Message() << c.note << " at " << c.y);
    EXPECT_EQ(VelocityAt(kArea, c.note, c.y), c.velocity);
  }
}

}  // namespace
