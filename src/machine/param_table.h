// The machine's nine parameters: names, ranges, no-value markers and defaults.
// The one source for the host's info record, the renderer's options and other plug-in formats.
#pragma once

#include <cstdint>

#include "host/host_types.h"

enum ParamIndex : int32_t {
  kParamWaveform = 0,
  kParamStrength,
  kParamLowpass,
  kParamShape,
  kParamDecay,
  kParamRelease,
  kParamNoteIndex,
  kParamVelocity,
  kParamDelay,
};

// kGlobalParamCount, kTrackParamCount and kParamCount come with the parameter blocks in
// host_types.h.
static_assert(kParamNoteIndex == kGlobalParamCount);
static_assert(kParamDelay + 1 == kParamCount);

// Rows in index order: the six global parameters, then the three track parameters.
extern const ParameterSpec kParamSpecs[kParamCount];
