// The render path from voices to output frames: chunks of 8 frames, the voices at the doubled
// rate, their sum in voice order, the half-band decimator and the DC blocker. For the machine.
#pragma once

#include <cstdint>

#include "dsp/dc_blocker.h"
#include "dsp/halfband.h"
#include "dsp/render_constants.h"
#include "dsp/voice.h"

// Ways to compute the same floats. kPlain is the definition: each voice's RenderVoice in turn,
// MixAdd, the output stage frame by frame. The others run the voice bank's runs on one
// instruction set's kernels and must give identical output and voice state (the sign of an
// exact zero aside).
enum class RenderPath : int32_t {
  kPlain = 0,
  kSse2 = 1,
  kAvx2 = 2,
};

// What one render call reads and writes, all of it owned by the machine.
struct RenderBank {
  Voice* voices;      // kVoices of them, all reading the same VoiceShared
  int32_t tracks;     // voices below this play, voice 0 always; 0..kVoices
  double phaseScale;  // 2^32 / doubled rate
  Halfband* halfband;
  DcBlocker* dc;
};

// Whether this build and this CPU can run `path`; kPlain always.
bool RenderPathAvailable(RenderPath path);

// The quickest available path: AVX2 where the CPU has it, otherwise SSE2 (plain off x86).
RenderPath FastestRenderPath();

// Writes `frames` output samples and returns true when any voice sounded during the call.
// A path that is not available renders as kPlain.
bool RenderBlock(RenderPath path, const RenderBank& bank, float* out, int32_t frames);
