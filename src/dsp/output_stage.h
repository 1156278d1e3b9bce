// The output stage: the voices' sum through the half-band decimator and the DC blocker.
// Every render path filters its frames through Frame; the fast paths skip drained silence.
#pragma once

#include <cstdint>

#include "dsp/dc_blocker.h"
#include "dsp/halfband.h"

struct OutputStage {
  Halfband halfband;
  DcBlocker dc;

  // One output frame from a pair of voice samples, a the earlier. A file compiled for another
  // instruction set names a type of its own unnamed namespace as Isa: its copy of the step then
  // has internal linkage, so the linker can never hand another file's caller that copy (as it
  // may any inline function's), at any optimisation level.
  template <typename Isa = void>
  float Frame(float a, float b) {
    return dc.Process<Isa>(halfband.Process<Isa>(a, b));
  }

  // `frames` of silent input, as Frame(0, 0) gives them. Once the delay line and the blocker's
  // previous input hold zeros they stay zero, and the blocker's step is prevOut = coef * prevOut:
  // a product of two floats, exact in double and rounded once to float, which is what the float
  // product gives. Until then the frames take the ordinary step.
  void Idle(int32_t frames, float* out) {
    int32_t j = 0;
    for (; j < frames && !Drained(); ++j) out[j] = Frame(0.0f, 0.0f);
    const float coef = dc.coef;
    float prev = dc.prevOut;
    if (prev == 0.0f && coef - coef == 0.0f) {  // a finite coefficient keeps a zero at zero
      for (; j < frames; ++j) out[j] = 0.0f;
      return;
    }
    for (; j < frames; ++j) {
      prev = coef * prev;
      out[j] = prev;
    }
    dc.prevOut = prev;
  }

 private:
  bool Drained() const {
    return halfband.z[0] == 0.0f && halfband.z[1] == 0.0f && halfband.z[2] == 0.0f &&
           halfband.z[3] == 0.0f && halfband.z[4] == 0.0f && dc.prevIn == 0.0f;
  }
};
