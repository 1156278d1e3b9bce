// Per-sample envelope factors from the Decay and Release parameter values.
// Shared by the coefficients the voices use and the millisecond texts shown to the user.
#pragma once

#include <cstdint>

constexpr double kDecayBase = 0.99999;
constexpr double kReleaseBase = 0.9999;

// base^(x * x / 128) with x = 128 - value held as a float; full double precision, unrounded.
double EnvelopeFactor(double base, int32_t value);

// Stored 32-bit coefficients: 1 - factor for the decay, the factor itself for the release.
float DecayCoefficient(int32_t decay);
float ReleaseMultiplier(int32_t release);
