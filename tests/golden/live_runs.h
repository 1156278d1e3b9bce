// The live scenarios played through the product's C interface, one stored record each: the one
// place the golden checks name that interface.
#pragma once

#include "golden_record.h"
#include "support/live_scenarios.h"

// Plays `scenario` on a fresh live machine; false when none can be made.
bool PlayLiveScenario(const LiveScenario& scenario, GoldenRecord& record);
