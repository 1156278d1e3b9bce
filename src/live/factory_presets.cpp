// The instrument's factory presets.
#include "live/factory_presets.h"

// Strength 0 keeps the sawtooth's own phases, Lowpass L keeps L - 1 harmonics, Shape 32 reads
// a sawtooth as it is (more folds it over itself), Decay 128 and Release 127 are the slowest.
// Lowpass 2 leaves a sine, which the second read at Shape s turns into sin(pi s/32 sin x): odd
// harmonics only, nearly none at small s (Soft Sine), a hollow odd series towards 32 (Hollow
// Reed). tests/live/factory_presets_test.cpp measures what each name promises.
const FactoryPreset kFactoryPresets[kFactoryPresetCount] = {
    {"plain-sawtooth", "Plain Sawtooth", {0, 0, 129, 32, 32, 32}},
    {"soft-sine", "Soft Sine", {0, 0, 2, 6, 32, 64}},
    {"hollow-reed", "Hollow Reed", {0, 0, 2, 28, 64, 40}},
    {"glass-bells", "Glass Bells", {5, 96, 48, 64, 0, 124}},
    {"buzzy-organ", "Buzzy Organ", {0, 64, 129, 32, 128, 16}},
    {"warm-pad", "Warm Pad", {42, 64, 8, 32, 128, 120}},
    {"bright-stab", "Bright Stab", {3, 128, 64, 32, 0, 0}},
    {"metal-clang", "Metal Clang", {99, 128, 129, 128, 16, 96}},
};
