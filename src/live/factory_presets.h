// The instrument's factory presets: a name for how each sounds and its six global values.
// The LV2 bundle carries one preset file per row, and the web page offers them too.
#pragma once

#include <cstdint>

#include "host/host_types.h"

struct FactoryPreset {
  const char* slug;                   // file name (slug.ttl) and the end of the preset's URI
  const char* label;                  // what hosts show
  int32_t values[kGlobalParamCount];  // Waveform, Strength, Lowpass, Shape, Decay, Release
};

constexpr int32_t kFactoryPresetCount = 8;
extern const FactoryPreset kFactoryPresets[kFactoryPresetCount];
