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

// Each global parameter's byte in the host's block, in table order.
constexpr uint8_t GlobalParams::*kGlobalFields[kGlobalParamCount] = {
    &GlobalParams::waveform, &GlobalParams::strength, &GlobalParams::lowpass,
    &GlobalParams::shape,    &GlobalParams::decay,    &GlobalParams::release,
};

// Delay D starts a note D/128 of a tick late.
constexpr int32_t kDelaySteps = 128;
