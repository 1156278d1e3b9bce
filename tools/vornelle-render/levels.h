// The gain a render is written with: by default the one that puts the song's peak at -1 dBFS,
// and for a fixed gain that clips, the gain that would not have.
#pragma once

#include <cstdint>

constexpr double kNormalisedPeakDb = -1.0;  // dBFS the normalised peak sits at

// The gain in dB that brings `hostPeak` (the largest magnitude the machine rendered, host units,
// ±32768 full scale) to kNormalisedPeakDb. `hostPeak` must be above 0.
double NormalisingGainDb(double hostPeak);

// For a file written at `gainDb` whose largest magnitude was `peak` (full scale 1.0, after the
// gain), a gain at most `largest` would have left, rounded down to 0.1 dB so that the figure as
// printed avoids clipping too.
double GainAvoidingClipDb(double gainDb, double peak, double largest);

// The largest of `top` and the magnitudes of `samples[0 .. count - 1]`, which must be finite.
// Four samples at a time where SSE2 is there: it is the one loop of a render outside the machine
// that sees every sample twice.
float PeakMagnitude(const float* samples, int32_t count, float top);
