/* The parameter rows the test hosts hold the machine's info record against: names, ranges,
   "no value" bytes, flags and defaults as the machine publishes them. */
#include "expected_params.h"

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
