// ApplyParameters: the host's parameter bytes become wave, envelope and voice state.
#include <cstdint>

#include "dsp/envelope.h"
#include "machine/machine.h"
#include "machine/param_table.h"

namespace {

// D/kDelaySteps of a tick in doubled-rate samples. The product is formed in 64 bits, where it
// cannot overflow for any tick length, and the result saturates to the countdown's int32 range.
int32_t DelaySamples(int32_t delay, int32_t samplesPerTick) {
  const int64_t samples = int64_t{delay} * samplesPerTick * kOversampling / kDelaySteps;
  if (samples > INT32_MAX) return INT32_MAX;
  if (samples < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(samples);
}

}  // namespace

void HOST_CALL Machine::ApplyParameters() {
  // The wave is regenerated at most once per call, whenever any of its inputs carries a
  // value, even one equal to what is stored.
  bool changed = false;
  if (global.waveform != kNoValue) {
    seed = global.waveform;
    changed = true;
  }
  if (global.strength != kNoValue) {
    strength = global.strength;
    changed = true;
  }
  if (global.lowpass != kNoValue) {
    lowpass = global.lowpass;
    changed = true;
  }
  if (changed) RegenerateWavetable();

  if (global.shape != kNoValue) shared.shape = global.shape;
  if (global.decay != kNoValue) shared.decayCoef = DecayCoefficient(global.decay);
  if (global.release != kNoValue) shared.releaseMul = ReleaseMultiplier(global.release);

  const int32_t active = ActiveTracks();
  for (int32_t t = 0; t < active; ++t) {
    const TrackParams& p = tracks[t];
    Voice& v = voices[t];
    const int32_t delay = p.delay == kNoValue ? 0 : DelaySamples(p.delay, timing->samplesPerTick);
    if (p.velocity != kNoValue) v.velocity = p.velocity;
    if (p.note == kNoNote) continue;
    // The host's note-off byte becomes the voice's own note-off value.
    const int32_t note = p.note == kNoteOff ? kPendingNoteOff : p.note;
    v.Schedule(note, v.velocity, delay);
  }
}
