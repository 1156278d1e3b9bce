// Comparing two machines' sound state: every voice's fields and the output filters, bit for bit.
#include "support/machine_state.h"

#include <cmath>
#include <cstring>

namespace {

// Names the first field in which two sound states differ, taking the voices in index order, then
// the half-band filter, then the DC blocker. Floating-point fields are compared through their
// copied bits, without tolerance, so a NaN can match itself, which == would deny; the other voice
// fields are compared directly.
uint32_t FloatBits(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

uint64_t DoubleBits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace

// Zeros need their own test because 0.0f and -0.0f differ in the sign bit. Two NaNs with different
// bits match only under kAnyNan.
bool SameFloat(float a, float b, NanMatch nans) {
  return FloatBits(a) == FloatBits(b) || (a == 0.0f && b == 0.0f) ||
         (nans == NanMatch::kAnyNan && std::isnan(a) && std::isnan(b));
}

bool SameDouble(double a, double b, NanMatch nans) {
  return DoubleBits(a) == DoubleBits(b) || (a == 0.0 && b == 0.0) ||
         (nans == NanMatch::kAnyNan && std::isnan(a) && std::isnan(b));
}

std::string StateDifference(const SoundState& a, const SoundState& b, NanMatch nans) {
  for (int32_t t = 0; t < kVoices; ++t) {
    const Voice& x = a.voices[t];
    const Voice& y = b.voices[t];
    const std::string v = "voice " + std::to_string(t) + " ";
    if (!SameDouble(x.frequency, y.frequency, nans)) return v + "frequency";
    if (x.phase != y.phase) return v + "phase";
    if (!SameFloat(x.level, y.level, nans)) return v + "level";
    if (!SameFloat(x.target, y.target, nans)) return v + "target";
    if (x.released != y.released) return v + "released";
    if (x.attackLeft != y.attackLeft) return v + "attackLeft";
    if (x.countdown != y.countdown) return v + "countdown";
    // Note and velocity are reported under one name, so "pending note" can mean that just the
    // velocity differs.
    if (x.pendingNote != y.pendingNote || x.pendingVelocity != y.pendingVelocity) {
      return v + "pending note";
    }
    if (x.velocity != y.velocity) return v + "velocity";
  }
  for (int32_t i = 0; i < 5; ++i) {
    if (!SameFloat(a.halfband.z[i], b.halfband.z[i], nans)) {
      // Names count from 1 while the array counts from 0: a difference in z[0] is reported as
      // "halfband z1".
      return "halfband z" + std::to_string(i + 1);
    }
  }
  if (!SameFloat(a.dc.prevIn, b.dc.prevIn, nans)) return "dcPrevIn";
  if (!SameFloat(a.dc.prevOut, b.dc.prevOut, nans)) return "dcPrevOut";
  return "";
}

// SoundState only points into the machines; the temporaries live until the inner call has returned
// its string. NaNs must match bit for bit here, by the default argument.
std::string StateDifference(const Machine& a, const Machine& b) {
  return StateDifference(SoundState{a.voices, a.halfband, a.dc},
                         SoundState{b.voices, b.halfband, b.dc});
}
