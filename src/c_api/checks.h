// The argument checks the C interface's calls share: parameter indices and values, MIDI data
// bytes, handles. Each returns VORNELLE_OK or refuses with the problem set.
#pragma once

#include <cstdint>

#include "host/host_types.h"

// Index 0..5, one of the global parameters.
int32_t CheckParamIndex(int32_t index);
// `value` within global parameter `index`'s range (the index checked first).
int32_t CheckParamValue(int32_t index, int32_t value);
// A MIDI data byte 0..127; `what` names it in the problem ("key", "velocity").
int32_t CheckDataByte(int32_t value, const char* what);
// A MIDI status byte 0x80..0xFF.
int32_t CheckStatusByte(int32_t status);
// A handle the caller must pass; `what` names it ("synth", "song").
int32_t CheckHandle(const void* handle, const char* what);

// A caller's output buffer for `frames` (0 or more) samples; NULL only with 0 frames.
int32_t CheckOutput(const float* out, int64_t frames);
// Host units to 1.0 at full scale, for the calls that write the caller's buffer: a power of
// two, so every sample scales exactly.
constexpr float kUnitScale = 1.0f / kFullScale;

// The global parameter's row in the machine's table; `index` must have passed the check.
const ParameterSpec& GlobalParam(int32_t index);
