// The engine driven directly, the way the plug-in promises to drive it: every run's changed
// controls and each event frame's MIDI become parameter writes, ApplyParameters and Render
// calls at the same frames. Its output is what the plug-in must give, sample for sample.
#pragma once

#include <cstdint>
#include <vector>

#include "test_host.h"

// The script in runs of `block` frames at `rate`, scaled to +-1.0.
std::vector<float> ReferencePlay(const Script& script, uint32_t block, int32_t rate);
