// One live scenario played through the product's C interface, each render's samples handed to
// the caller: the golden records and the web module's native reference play it alike.
#pragma once

#include <cstdint>

#include "support/live_scenarios.h"

// Receives the host-unit samples of one render call, valid during the call.
using LiveFrames = void (*)(void* user, const float* samples, int32_t count);

// Plays `scenario` on a fresh synth of the C interface; false when none can be made.
bool PlayScenario(const LiveScenario& scenario, LiveFrames frames, void* user);
