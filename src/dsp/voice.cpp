// One synthesiser voice: a two-stage wavetable read at the doubled rate under an envelope.
#include "dsp/voice.h"

#include <cmath>

#include "dsp/table_read.h"

namespace {

constexpr int32_t kReferenceSemitone = 58;  // octave 4, semitone 10: 220 Hz
constexpr double kReferenceHz = 220.0;
constexpr double kTwoTo32 = 4294967296.0;

}  // namespace

double NoteFrequency(int32_t note) {
  const int32_t n = (note & 15) + 12 * (note >> 4) - kReferenceSemitone;
  return kReferenceHz * std::pow(2.0, n / 12.0);
}

uint32_t PhaseIncrement(double frequency, double phaseScale) {
  const double x = frequency * phaseScale;
  if (!std::isfinite(x)) return 0;
  const double t = std::trunc(x);
  if (t >= 0.0 && t < kTwoTo32) return static_cast<uint32_t>(t);
  double r = std::fmod(t, kTwoTo32);  // exact
  if (r < 0.0) r += kTwoTo32;
  return static_cast<uint32_t>(r);
}

void Voice::Reset(const VoiceShared* shared) {
  owner = shared;
  velocity = kResetVelocity;
  frequency = 0.0;
  phase = 0;
  released = true;
  attackLeft = 0;
  level = 0.0f;
  countdown = kNothingPending;
}

void Voice::Schedule(int32_t note, int32_t noteVelocity, int32_t delay) {
  pendingNote = note;
  pendingVelocity = noteVelocity;
  countdown = delay;
}

void Voice::Trigger() {
  if (pendingNote == kPendingNoteOff) {
    // Frequency, phase and level stay: a sounding voice fades from where it is.
    released = true;
  } else {
    // Phase and level stay too: a new note continues from the current ones.
    frequency = NoteFrequency(pendingNote);
    released = false;
    attackLeft = kAttackSamples;
  }
  if (pendingVelocity != kKeepTarget) {
    const double v = pendingVelocity * (1.0 / 128.0);
    target = static_cast<float>(v * v);
  }
}

bool Voice::RenderVoice(float* out, int32_t count, double phaseScale) {
  const bool sounding = BeginChunk(count);
  if (!sounding) {
    for (int32_t i = 0; i < count; ++i) out[i] = 0.0f;
  } else {
    const uint32_t increment = PhaseIncrement(frequency, phaseScale);
    const int16_t* w = owner->wavetable.sample;
    const uint32_t shape = static_cast<uint32_t>(owner->shape);
    const double decay = owner->decayCoef;
    const double release = owner->releaseMul;
    const double goal = target;
    const double attackGoal = kAttackGoal;
    const double attackRate = kAttackRate;
    // The level is carried in double through the call and rounded to float once at its end.
    double lvl = level;
    uint32_t ph = phase;
    int32_t attack = attackLeft;
    const bool rel = released;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t s2 = ReadShaped(w, ph, shape);
      out[i] = static_cast<float>(lvl * s2);
      ph += increment;
      if (rel) {
        lvl *= release;
      } else if (attack != 0) {
        --attack;
        lvl = Approach(lvl, attackGoal, attackRate);
      } else {
        lvl = Approach(lvl, goal, decay);
      }
    }
    level = static_cast<float>(lvl);
    phase = ph;
    attackLeft = attack;
  }

  EndChunk();
  return sounding;
}
