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

constexpr int32_t kGlobalParamFlags = 2;  // the host's flags for a global parameter row
constexpr int32_t kTrackParamFlags = 0;

// Rows in index order: the six global parameters, then the three track parameters. Visible to
// the compiler, so that what follows from a row (a range, a count of steps) is a constant.
inline constexpr ParameterSpec kParamSpecs[kParamCount] = {
    {kParamByte, "Waveform", "Waveform", 0, 128, kNoValue, kGlobalParamFlags, 0},
    {kParamByte, "Strength", "Strength", 0, 128, kNoValue, kGlobalParamFlags, 128},
    {kParamByte, "Lowpass", "Lowpass", 2, 129, kNoValue, kGlobalParamFlags, 129},
    {kParamByte, "Shape", "Shape", 1, 128, kNoValue, kGlobalParamFlags, 32},
    {kParamByte, "Decay", "Decay", 0, 128, kNoValue, kGlobalParamFlags, 32},
    {kParamByte, "Release", "Release", 0, 127, kNoValue, kGlobalParamFlags, 32},
    {kParamNote, "Note", "Note", 1, 156, kNoNote, kTrackParamFlags, 0},
    {kParamByte, "Velocity", "Trigger velocity", 0, 128, kNoValue, kTrackParamFlags, 128},
    {kParamByte, "Delay", "Trigger delay", 0, 127, kNoValue, kTrackParamFlags, 0},
};

// Each global parameter's byte in the host's block, in table order.
constexpr uint8_t GlobalParams::*kGlobalFields[kGlobalParamCount] = {
    &GlobalParams::waveform, &GlobalParams::strength, &GlobalParams::lowpass,
    &GlobalParams::shape,    &GlobalParams::decay,    &GlobalParams::release,
};

// Delay D starts a note D/kDelaySteps of a tick late: the Delay byte's values divide the tick.
constexpr int32_t kDelaySteps = kParamSpecs[kParamDelay].maxValue + 1;
