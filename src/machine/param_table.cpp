// The machine's nine parameters: names, ranges, no-value markers and defaults.
#include "machine/param_table.h"

namespace {
// Lays out one row per parameter in index order, the six global ones before the three per-track
// ones, so a parameter's index is also its position in the table.
constexpr int32_t kGlobalFlags = 2;
constexpr int32_t kTrackFlags = 0;
}  // namespace

// The Note row carries kNoNote where the byte rows carry kNoValue; ApplyParameters tests for these
// markers before it takes a value.
const ParameterSpec kParamSpecs[kParamCount] = {
    {kParamByte, "Waveform", "Waveform", 0, 128, kNoValue, kGlobalFlags, 0},
    {kParamByte, "Strength", "Strength", 0, 128, kNoValue, kGlobalFlags, 128},
    {kParamByte, "Lowpass", "Lowpass", 2, 129, kNoValue, kGlobalFlags, 129},
    {kParamByte, "Shape", "Shape", 1, 128, kNoValue, kGlobalFlags, 32},
    {kParamByte, "Decay", "Decay", 0, 128, kNoValue, kGlobalFlags, 32},
    {kParamByte, "Release", "Release", 0, 127, kNoValue, kGlobalFlags, 32},
    {kParamNote, "Note", "Note", 1, 156, kNoNote, kTrackFlags, 0},
    {kParamByte, "Velocity", "Trigger velocity", 0, 128, kNoValue, kTrackFlags, 128},
    {kParamByte, "Delay", "Trigger delay", 0, 127, kNoValue, kTrackFlags, 0},
};
