// The C interface's played period: the engine's own wave and table reads for a picture, in a
// holder the caller owns (too large for some stacks).
#include <new>

#include "c_api/checks.h"
#include "c_api/problem.h"
#include "c_api/vornelle.h"
#include "machine/param_table.h"
#include "picture/played_period.h"

// Computes one period of the sound for given settings and lends out the results as read-only
// arrays. The caller opens a holder, runs compute with four parameter values, then reads the
// wavetable, the played points and the harmonic levels through pointers, using the length calls
// for sizes. The pointers lead into the holder, so a later compute changes what they show, and
// they must not be used once the holder is destroyed.
struct VornellePeriod {
  PlayedPeriod period;
};

int32_t vornelle_wavetable_length() { return kWaveLength; }

int32_t vornelle_played_points() { return kPlayedPoints; }

int32_t vornelle_played_harmonics() { return kPlayedHarmonics; }

VornellePeriod* vornelle_period_open(int32_t* error) {
  // The empty braces value-initialise the holder, so reading it before the first compute finds
  // defined contents and not leftover heap bytes.
  VornellePeriod* period = new (std::nothrow) VornellePeriod{};
  if (period == nullptr) {
    return RefuseOpen(error, VORNELLE_ERROR_MEMORY,
                      "the period could not be created (out of memory)");
  }
  return Opened(error, period);
}

// For callers that want no error code; a null result is then the sign of failure.
VornellePeriod* vornelle_period_create() { return vornelle_period_open(nullptr); }

void vornelle_period_destroy(VornellePeriod* period) { delete period; }

int32_t vornelle_period_compute(VornellePeriod* period, int32_t waveform, int32_t strength,
                                int32_t lowpass, int32_t shape) {
  // `checked` carries the first refusal down the chain: a bad strength skips the two tests after
  // it and the computation, so the holder keeps its previous period and the problem names the
  // strength.
  int32_t checked = CheckHandle(period, "period");
  if (checked == VORNELLE_OK) checked = CheckParamValue(kParamWaveform, waveform);
  if (checked == VORNELLE_OK) checked = CheckParamValue(kParamStrength, strength);
  if (checked == VORNELLE_OK) checked = CheckParamValue(kParamLowpass, lowpass);
  if (checked == VORNELLE_OK) checked = CheckParamValue(kParamShape, shape);
  if (checked == VORNELLE_OK)
    ComputePlayedPeriod(waveform, strength, lowpass, shape, period->period);
  return checked;
}

const int16_t* vornelle_period_wavetable(const VornellePeriod* period) {
  return CheckHandle(period, "period") == VORNELLE_OK ? period->period.table : nullptr;
}

const int16_t* vornelle_period_played(const VornellePeriod* period) {
  return CheckHandle(period, "period") == VORNELLE_OK ? period->period.played : nullptr;
}

const float* vornelle_period_levels(const VornellePeriod* period) {
  return CheckHandle(period, "period") == VORNELLE_OK ? period->period.levelDb : nullptr;
}
