// One synthesiser voice: a two-stage wavetable read at the doubled rate under an envelope.
// The machine owns 16; each reads the shared wave and envelope settings through `owner`.
#pragma once

#include <cstdint>

#include "dsp/wavetable.h"

// What every voice reads from its machine. Laid out in the machine's own field order.
struct VoiceShared {
  int32_t shape;  // multiplier of the second read, /32
  Wavetable wavetable;
  float decayCoef;   // per-sample share of the distance to `target` removed during decay
  float releaseMul;  // per-sample factor of the level during release
};

constexpr int32_t kAttackSamples = 32;     // doubled-rate samples of attack
constexpr float kAttackGoal = 1.0f;        // the level the attack heads for
constexpr float kAttackRate = 0.05f;       // share of the distance to kAttackGoal closed per sample
constexpr int32_t kNothingPending = -1;    // countdown value: no note waiting
constexpr int32_t kKeepTarget = -1;        // pending velocity: leave `target` alone
constexpr int32_t kPendingNoteOff = 255;   // pending note: release
constexpr int32_t kResetVelocity = 48;     // a track's velocity before its first Velocity value
constexpr double kSilenceLevel = 0.00001;  // below this level the voice switches itself off

struct Voice {
  int32_t velocity;  // the track's remembered velocity, 0..128
  double frequency;  // Hz; exactly 0 means silent
  uint32_t phase;    // top 8 bits index the table, next 15 the fraction; wraps modulo 2^32
  bool released;
  float level;         // envelope gain
  float target;        // decay's goal, (velocity/128)^2
  int32_t attackLeft;  // doubled-rate samples of attack still to run
  int32_t countdown;   // doubled-rate samples until the pending note; kNothingPending if none
  int32_t pendingNote;
  int32_t pendingVelocity;
  const VoiceShared* owner;

  // Back to silence, nothing pending. `target` and the pending note/velocity are left alone:
  // they are read only after a Schedule or a Trigger has set them.
  void Reset(const VoiceShared* shared);

  // Replaces whatever is pending; `countdown` counts doubled-rate samples.
  void Schedule(int32_t note, int32_t noteVelocity, int32_t delay);

  // Applies the pending note (or note off) and velocity.
  void Trigger();

  // A chunk's first step: the countdown runs `count` samples on, and the pending note
  // triggers when it reaches zero. Returns true when the voice sounds in the chunk.
  bool BeginChunk(int32_t count) {
    CountDown(count);
    if (countdown == 0) {
      Trigger();
      countdown = kNothingPending;
    }
    return frequency != 0.0;
  }

  // `count` samples off the countdown without a trigger: for a chunk the caller knows the
  // countdown outlasts.
  void CountDown(int32_t count) {
    if (countdown > 0) countdown -= count < countdown ? count : countdown;
  }

  // A chunk's last step, once the level is stored: below kSilenceLevel the voice stops.
  void EndChunk() {
    if (level < kSilenceLevel) frequency = 0.0;
  }

  // The definition every render path follows: BeginChunk, then `count` doubled-rate samples
  // written to `out`, then EndChunk. Returns BeginChunk's result.
  bool RenderVoice(float* out, int32_t count, double phaseScale);
};

// The envelope's step toward `goal` closing `rate` of the distance, for attack and decay alike,
// on one level (a double) or on a vector of them. Always inlined: the vector kernels compile it
// for their own instruction sets, and no shared copy of it may carry theirs.
template <typename Level>
[[gnu::always_inline]] inline Level Approach(Level level, Level goal, Level rate) {
  return level + (goal - level) * rate;
}

// Frequency in Hz of a note byte: octave in the high nibble, semitone 1..12 in the low one.
double NoteFrequency(int32_t note);

// frequency * phaseScale as a per-sample phase step: truncated toward zero, then reduced
// modulo 2^32 (a non-finite product gives 0).
uint32_t PhaseIncrement(double frequency, double phaseScale);
