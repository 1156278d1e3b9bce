// The scripts the render, state and real-time tests play: notes at and between block edges,
// chords, all notes off and all sound off, short and repeated notes, more notes than voices,
// controls and the Volume that move between runs, several channels.
#pragma once

#include <vector>

#include "test_host.h"

// Scripts whose controls are set at frame 0 only and that hold no note shorter than a chunk:
// their output depends on the block size only through float rounding.
std::vector<Script> SteadyScripts();
// Scripts that move controls (the Volume too) between runs or end notes in the frame they
// start in.
std::vector<Script> ChangingScripts();

enum ControlPort : uint32_t { kWaveform = 0, kStrength, kLowpass, kShape, kDecay, kRelease };
