/* The info record and parameter rows the test hosts hold the machine's own against: its kind,
   version and track range; names, ranges, "no value" bytes, flags and defaults. */
#include "expected_params.h"

/* A generator (kind 1) of the host's interface version 15, without settings. */
const struct ExpectedInfo kExpectedInfo = {
    .kind = 1,
    .version = 15,
    .flags = 0,
    .minTracks = 1,
    .maxTracks = kExpectedMaxTracks,
    .globalParamCount = kExpectedGlobalParams,
    .trackParamCount = kExpectedTrackParams,
    .settingCount = 0,
    .name = "kx vornelle",
    .shortName = "vornelle",
    .commands = "About kx vornelle...",
};

const struct ExpectedParam kExpectedParams[kExpectedParamCount] = {
    {2, "Waveform", "Waveform", 0, 128, 255, 2, 0},
    {2, "Strength", "Strength", 0, 128, 255, 2, 128},
    {2, "Lowpass", "Lowpass", 2, 129, 255, 2, 129},
    {2, "Shape", "Shape", 1, 128, 255, 2, 32},
    {2, "Decay", "Decay", 0, 128, 255, 2, 32},
    {2, "Release", "Release", 0, 127, 255, 2, 32},
    {0, "Note", "Note", 1, 156, 0, 0, 0},
    {2, "Velocity", "Trigger velocity", 0, 128, 255, 0, 128},
    {2, "Delay", "Trigger delay", 0, 127, 255, 0, 0},
};
