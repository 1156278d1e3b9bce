// In-place radix-2 complex transform over separate float arrays, for the wave generator.
// Twiddles follow a fixed recipe (pi as 3.14159265, float-rounded steps) so every build makes the
// same wave.
#pragma once

#include <cstdint>

// Forward transform (sign e^(-2 pi i kn/N)), no scaling, N = 2^(q + 1) points.
void FftForward(float* re, float* im, int32_t q);

// Inverse of FftForward with 1/N scaling: conjugate, forward, conjugate and scale.
void FftInverse(float* re, float* im, int32_t q);
