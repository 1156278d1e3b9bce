// The instrument's factory presets: a name for how each sounds and its six global values.
// The Turtle generator writes one preset file per row; the tests load them back through lilv.
#pragma once

#include <cstdint>

#include "lv2_ports.h"

struct FactoryPreset {
  const char* slug;               // file name (slug.ttl) and the end of the preset's URI
  const char* label;              // what hosts show
  int32_t values[kControlPorts];  // Waveform, Strength, Lowpass, Shape, Decay, Release
};

constexpr int32_t kFactoryPresetCount = 8;
extern const FactoryPreset kFactoryPresets[kFactoryPresetCount];
