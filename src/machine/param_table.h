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

constexpr int32_t kGlobalParamCount = 6;
constexpr int32_t kTrackParamCount = 3;
constexpr int32_t kParamCount = kGlobalParamCount + kTrackParamCount;

// Rows in index order: the six global parameters, then the three track parameters.
extern const ParameterSpec kParamSpecs[kParamCount];
