// Comparing two machines' sound state: every voice's fields and the output filters, bit for bit.
// For tests and fuzzers that run the same session on several render paths or builds.
#pragma once

#include <cstdint>
#include <string>

#include "dsp/dc_blocker.h"
#include "dsp/halfband.h"
#include "dsp/voice.h"
#include "machine/machine.h"

// Whether two NaNs of different bits count as one value. A fuzzed session at a rate where the
// output runs to infinity may reach NaN through different operations on different paths.
enum class NanMatch { kSameBits, kAnyNan };

// The same float, where an exact zero of either sign counts as one value.
bool SameFloat(float a, float b, NanMatch nans = NanMatch::kSameBits);
bool SameDouble(double a, double b, NanMatch nans = NanMatch::kSameBits);

// What a render changes: kVoices voices and the output filters, wherever they are held.
struct SoundState {
  const Voice* voices;
  const Halfband& halfband;
  const DcBlocker& dc;
};

// Empty when the two hold the same voice and filter state, else the first difference.
std::string StateDifference(const SoundState& a, const SoundState& b,
                            NanMatch nans = NanMatch::kSameBits);
std::string StateDifference(const Machine& a, const Machine& b);
