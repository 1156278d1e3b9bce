// The instrument's factory presets.
#include "factory_presets.h"

// Strength 0 keeps the sawtooth's own phases, Lowpass L keeps L - 1 harmonics, Shape 32 reads
// the wave as it is (more folds it over itself), Decay 128 and Release 127 are the slowest.
const FactoryPreset kFactoryPresets[kFactoryPresetCount] = {
    {"plain-sawtooth", "Plain Sawtooth", {0, 0, 129, 32, 32, 32}},
    {"soft-sine", "Soft Sine", {0, 0, 2, 32, 32, 64}},
    {"hollow-reed", "Hollow Reed", {17, 128, 9, 32, 64, 40}},
    {"glass-bells", "Glass Bells", {5, 96, 48, 64, 0, 110}},
    {"buzzy-organ", "Buzzy Organ", {0, 0, 129, 96, 128, 16}},
    {"warm-pad", "Warm Pad", {42, 64, 8, 32, 128, 120}},
    {"bright-stab", "Bright Stab", {3, 128, 64, 32, 0, 0}},
    {"metal-clang", "Metal Clang", {99, 128, 129, 128, 16, 96}},
};
