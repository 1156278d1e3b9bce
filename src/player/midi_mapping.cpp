// MIDI values as the machine's parameter bytes.
#include "player/midi_mapping.h"

namespace {

// Converts MIDI numbers to parameter bytes in integer arithmetic. Out-of-range MIDI values are
// clamped first, so the scaling that follows works on known bounds. The velocity, delay and
// controller conversions take their upper limit from the ParameterSpec row passed in, and products
// are formed in 64 bits before they are divided.
constexpr int32_t kLowestVelocity = 1;

// n / d rounded to the nearest integer, halves up; n >= 0, d > 0.
int64_t RoundedQuotient(int64_t n, int64_t d) { return (2 * n + d) / (2 * d); }

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

uint8_t NoteByte(int32_t midiNote) {
  const int32_t m = static_cast<int32_t>(Clamp(midiNote, 0, kMidiDataMax));
  const int32_t octave = m / kSemitonesPerOctave;
  const int32_t semitone = m % kSemitonesPerOctave + 1;
  return static_cast<uint8_t>((octave << 4) | semitone);
}

bool NoteInRange(uint8_t noteByte, const ParameterSpec& noteParam) {
  // The note-off byte is refused separately, so it can never be taken for a pitch.
  return noteByte >= noteParam.minValue && noteByte <= noteParam.maxValue && noteByte != kNoteOff;
}

uint8_t VelocityByte(int32_t midiVelocity, const ParameterSpec& velocityParam) {
  const int64_t v = Clamp(midiVelocity, kLowestVelocity, kMidiDataMax);
  // With a maximum of 128, velocity 64 gives 63 * 127 / 126 = 63.5, rounded up to 64, plus 1 = 65.
  const int64_t span = velocityParam.maxValue - kLowestVelocity;
  const int64_t steps = kMidiDataMax - kLowestVelocity;
  return static_cast<uint8_t>(kLowestVelocity +
                              RoundedQuotient((v - kLowestVelocity) * span, steps));
}

int32_t ChannelVelocity(int32_t velocity, int32_t volume, int32_t expression) {
  const int64_t v = Clamp(velocity, 0, kMidiDataMax) * Clamp(volume, 0, kMidiDataMax) *
                    Clamp(expression, 0, kMidiDataMax);
  // Velocity 100 at volume 100 and full expression gives 1270000 / 16129, rounded to 79. A volume
  // of 0 still yields 1, because velocity 0 would mean a note off.
  return static_cast<int32_t>(Clamp(RoundedQuotient(v, int64_t{kMidiDataMax} * kMidiDataMax),
                                    kLowestVelocity, kMidiDataMax));
}

uint8_t DelayByte(int64_t offset, int32_t samplesPerTick, const ParameterSpec& delayParam) {
  // The first test also keeps the division below from dividing by zero.
  if (samplesPerTick <= 0 || offset <= 0) return 0;
  const int64_t steps = offset * kDelaySteps / samplesPerTick;
  return static_cast<uint8_t>(Clamp(steps, 0, delayParam.maxValue));
}

uint8_t ControllerByte(int32_t value, const ParameterSpec& param) {
  const int64_t v = Clamp(value, 0, kMidiDataMax);
  // For Lowpass (2 to 129) the span is 127, so value 64 gives 2 + 64 = 66.
  const int64_t span = param.maxValue - param.minValue;
  return static_cast<uint8_t>(param.minValue + RoundedQuotient(v * span, kMidiDataMax));
}
