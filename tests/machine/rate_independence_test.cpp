// The same notes at every sample rate: the pitch measured from the output, and envelope times
// that agree with the millisecond texts the host shows at that rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "machine/machine.h"
#include "machine/param_table.h"
#include "support/machine_fixture.h"

namespace {

constexpr int32_t kRates[] = {22050, 44100, 48000, 96000, 192000};

// ---- Pitch ----

struct NoteRow {
  uint8_t note;
  double hz;  // 220 Hz at octave 4, semitone 10, and 2^(1/12) per semitone from there
};

const NoteRow kNotes[] = {
    {0x41, 130.81278265029931},  // 9 semitones below: 220 * 2^(-9/12)
    {0x4A, 220.0},
    {0x5A, 440.0},
    {0x8A, 3520.0},
};

// Lowpass 2 keeps only the first harmonic; Shape 1 keeps the second read within a few entries of
// the table's middle, where that sine crosses zero, so the output is close to a sine. No decay.
constexpr GlobalParams kSineLike = {0, 0, 2, 1, 128, 32};

constexpr double kSettleSeconds = 0.1;    // attack and DC blocker settle before the count starts
constexpr double kPitchTolerance = 1e-5;  // relative; a phase step is exact to 1 part in 10^6

// One tick that carries only global values.
void ApplyGlobals(Machine& m, const GlobalParams& global) {
  ClearBlocks(m);
  m.global = global;
  m.ApplyParameters();
  ClearBlocks(m);
}

// Hz from the rising zero crossings of `x`, each placed by linear interpolation.
double MeasuredHz(const std::vector<float>& x, int32_t rate) {
  double first = -1.0;
  double last = -1.0;
  int32_t crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      const double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

class Pitch : public MachineTest,
              public ::testing::WithParamInterface<std::tuple<int32_t, NoteRow>> {};

TEST_P(Pitch, MeasuredFrequencyIsTheNotesAtEveryRate) {
  const auto& [rate, row] = GetParam();
  Start(rate);
  ApplyGlobals(*machine, kSineLike);
  Play(0, row.note, 128);
  RenderFrames(static_cast<int32_t>(rate * kSettleSeconds));
  const std::vector<float> second = RenderFrames(rate);
  EXPECT_NEAR(MeasuredHz(second, rate), row.hz, row.hz * kPitchTolerance);
}

INSTANTIATE_TEST_SUITE_P(RatesAndNotes, Pitch,
                         ::testing::Combine(::testing::ValuesIn(kRates),
                                            ::testing::ValuesIn(kNotes)),
                         [](const auto& info) {
                           return "Note" + std::to_string(std::get<1>(info.param).note) + "At" +
                                  std::to_string(std::get<0>(info.param));
                         });

// ---- Envelope times ----

// Both times run until 30 % of the distance remains: to the sustain level for Decay, to silence
// for Release. The machine's own level is read after every one-frame call.
constexpr double kRemaining = 0.3;
constexpr int32_t kAttackFrames = 16;      // 32 samples at the doubled rate
constexpr uint8_t kVelocityForDecay = 64;  // sustain level (64/128)^2 = 0.25
constexpr double kTimeTolerance = 0.005;   // relative, besides the text's 0.005 ms rounding

struct EnvelopeRow {
  const char* name;
  int32_t param;  // kParamDecay or kParamRelease
  uint8_t value;
};

const EnvelopeRow kEnvelopes[] = {
    {"Decay0", kParamDecay, 0},       {"Decay32", kParamDecay, 32},
    {"Decay64", kParamDecay, 64},     {"Release32", kParamRelease, 32},
    {"Release64", kParamRelease, 64}, {"Release96", kParamRelease, 96},
};

class EnvelopeTime : public MachineTest,
                     public ::testing::WithParamInterface<std::tuple<int32_t, EnvelopeRow>> {
 protected:
  float Level() const { return machine->voices[0].level; }
  void Step() { RenderFrames(1); }

  // Frames from now until `distance()` falls to kRemaining of its present value, interpolated
  // between the two frames around that point on the exponential.
  template <typename Distance>
  double FramesToRemaining(Distance distance) {
    const double start = distance();
    const double goal = start * kRemaining;
    double previous = start;
    for (int32_t frames = 1; frames < 1 << 22; ++frames) {
      Step();
      const double now = distance();
      if (now <= goal) return frames - 1 + std::log(previous / goal) / std::log(previous / now);
      previous = now;
    }
    return -1.0;
  }
};

TEST_P(EnvelopeTime, MeasuredTimeIsTheTextsAtEveryRate) {
  const auto& [rate, row] = GetParam();
  Start(rate);
  GlobalParams global = kSineLike;
  if (row.param == kParamDecay) global.decay = row.value;
  if (row.param == kParamRelease) global.release = row.value;
  ApplyGlobals(*machine, global);
  double frames;
  if (row.param == kParamDecay) {
    Play(0, 0x4A, kVelocityForDecay);
    for (int32_t i = 0; i < kAttackFrames; ++i) Step();
    ASSERT_EQ(machine->voices[0].attackLeft, 0);
    const double sustain = std::pow(kVelocityForDecay / 128.0, 2);
    frames = FramesToRemaining([&] { return Level() - sustain; });
  } else {
    Play(0, 0x4A, 128);
    for (int32_t i = 0; i < kAttackFrames; ++i) Step();
    Play(0, kNoteOff);  // released from the start of the next call
    frames = FramesToRemaining([&] { return static_cast<double>(Level()); });
  }
  ASSERT_GT(frames, 0.0);
  const double measuredMs = frames * 1000.0 / rate;

  const char* text = machine->ValueText(row.param, row.value);
  ASSERT_NE(text, nullptr);
  const double shownMs = std::strtod(text, nullptr);
  EXPECT_NEAR(measuredMs, shownMs, shownMs * kTimeTolerance + 0.005) << text;
}

INSTANTIATE_TEST_SUITE_P(RatesAndValues, EnvelopeTime,
                         ::testing::Combine(::testing::ValuesIn(kRates),
                                            ::testing::ValuesIn(kEnvelopes)),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param).name) + "At" +
                                  std::to_string(std::get<0>(info.param));
                         });

}  // namespace
