// The single-cycle wave every voice plays, built from a sawtooth spectrum with drawn phases.
// Entries 0..255 hold one period; entry 256 is a guard sample for the interpolating reader.
#pragma once

#include <cstdint>

constexpr int32_t kWaveLength = 256;
constexpr int32_t kWavePeak = 16384;  // largest magnitude after normalising

struct Wavetable {
  int16_t sample[kWaveLength + 1];
};

// Entry i holds i: what a machine plays before its first regeneration.
void FillIndexWavetable(Wavetable& table);

// Sawtooth spectrum; phases drawn toward random angles seeded by `seed`, by strength/128;
// bins from `lowpass` to 128 cleared; back to 16-bit samples peaking at kWavePeak.
// `lowpass` must lie in 0..254 (a parameter byte); larger values clear nothing.
void GenerateWavetable(Wavetable& table, int32_t seed, int32_t strength, int32_t lowpass);
