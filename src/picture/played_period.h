// The period a voice plays at a Shape, and its harmonics: the engine's own wave and table reads,
// for the renderer's wave picture and the web page. Plain data: no heap, no I/O, no library calls
// beyond <cmath>.
//
// Choices:
// - The period is read at kPlayedPoints = 4096 evenly spaced phases, k * 2^20, with ReadShaped,
//   exactly as a voice reads at those phases (before its envelope). A voice's second read moves
//   through the table Shape / 32 times as fast as its first read's value changes, so the played
//   period has harmonics far above the table's 128; 4096 points resolve harmonics 1 to 2048, every
//   audible one (below 20 kHz) of any note above 9.8 Hz. What lies above harmonic 2048 is at most
//   0.9 % of a period's energy over the full range of settings (Strength 128, Shape 128, Lowpass
//   129 is the worst) and folds back at that level.
// - The harmonics come from the engine's FFT (dsp/fft.h, 4096 points). Levels are in dB relative
//   to the strongest harmonic (1 to 2048), held at kLevelFloorDb below it, under the float
//   transform's rounding.
// - The transform's working arrays live in the struct, so a call needs neither the heap nor a
//   large stack (the web build's stack is small).
#pragma once

#include <cstdint>

#include "dsp/wavetable.h"

constexpr int32_t kPlayedPoints = 4096;                  // phases per period
constexpr int32_t kPlayedPhaseStep = 1 << 20;            // 2^32 / kPlayedPoints, in phase units
constexpr int32_t kPlayedHarmonics = kPlayedPoints / 2;  // highest harmonic resolved
constexpr float kLevelFloorDb = -160.0f;                 // lowest level reported, dB

struct PlayedPeriod {
  // The settings it was computed for (lowpass after holding it to 0..254, see below).
  int32_t waveform;
  int32_t strength;
  int32_t lowpass;
  int32_t shape;
  int16_t table[kWaveLength];           // the wave the generator makes, host units (peak 16384)
  int16_t played[kPlayedPoints];        // entry k: what a voice plays at phase k * 2^20, host units
  float levelDb[kPlayedHarmonics + 1];  // entry h: harmonic h in dB relative to the strongest;
                                        // entry 0 is the constant part on the same scale
  int32_t strongest;                    // the harmonic at 0 dB; 0 when the period is constant
  float workRe[kPlayedPoints];          // the transform's working space
  float workIm[kPlayedPoints];
};

// Fills `out` for one setting of the four wave parameters. Any values are computed as the
// engine computes them; `lowpass` is held to 0..254, the generator's domain.
void ComputePlayedPeriod(int32_t waveform, int32_t strength, int32_t lowpass, int32_t shape,
                         PlayedPeriod& out);
