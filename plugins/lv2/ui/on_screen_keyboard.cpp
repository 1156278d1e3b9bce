// The window's keyboard geometry.
#include "on_screen_keyboard.h"

#include <cmath>

namespace {

constexpr int32_t kSemitones = 12;
// Of the twelve semitones from C, the black ones.
constexpr bool kBlack[kSemitones] = {false, true,  false, true,  false, false,
                                     true,  false, true,  false, true,  false};
// White keys from C before each semitone of the octave.
constexpr int32_t kWhitesBefore[kSemitones] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr int32_t kWhitesPerOctave = 7;

int32_t WhiteIndex(int32_t note) {
  const int32_t offset = note - kKeyboardLowestNote;
  return offset / kSemitones * kWhitesPerOctave + kWhitesBefore[offset % kSemitones];
}

int32_t WhiteKeys() { return WhiteIndex(kKeyboardLowestNote + kKeyboardKeys - 1) + 1; }

}  // namespace

bool IsBlackKey(int32_t note) { return kBlack[note % kSemitones]; }

Rect KeyRect(const Rect& area, int32_t note) {
  const double white = area.w / WhiteKeys();
  const double x = area.x + WhiteIndex(note) * white;
  if (!IsBlackKey(note)) return {x, area.y, white, area.h};
  const double w = white * kBlackKeyWidth;
  // A black key sits over the line between the white key before it and the next, which is
  // where the next white key, the one its index counts, begins.
  return {x - w / 2, area.y, w, area.h * kBlackKeyLength};
}

int32_t KeyAt(const Rect& area, double x, double y) {
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t note = kKeyboardLowestNote; note < kKeyboardLowestNote + kKeyboardKeys; ++note) {
      if (IsBlackKey(note) != (pass == 0)) continue;
      if (KeyRect(area, note).Contains(x, y)) return note;
    }
  }
  return kNoKey;
}

int32_t VelocityAt(const Rect& area, int32_t note, double y) {
  const Rect key = KeyRect(area, note);
  const double depth = key.h > 0.0 ? (y - key.y) / key.h : 0.0;
  const double clamped = depth < 0.0 ? 0.0 : (depth > 1.0 ? 1.0 : depth);
  return static_cast<int32_t>(
      std::lround(kSoftestVelocity + (kLoudestVelocity - kSoftestVelocity) * clamped));
}
