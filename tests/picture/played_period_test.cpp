// The played period and its harmonics: the sawtooth's identities, Shape's effect, held inputs,
// and the harmonics of a note the machine renders at the same settings.
#include "picture/played_period.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dsp/table_read.h"
#include "dsp/voice.h"
#include "support/machine_fixture.h"

namespace {

// The struct is large for a test's stack; one heap copy per call.
std::unique_ptr<PlayedPeriod> Compute(int32_t waveform, int32_t strength, int32_t lowpass,
                                      int32_t shape) {
  auto p = std::make_unique<PlayedPeriod>();
  ComputePlayedPeriod(waveform, strength, lowpass, shape, *p);
  return p;
}

uint32_t PhaseAt(int32_t k) { return static_cast<uint32_t>(k) << 20; }

int32_t LargestDifference(const int16_t* a, const int16_t* b, int32_t n) {
  int32_t largest = 0;
  for (int32_t i = 0; i < n; ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

// Largest level difference over harmonics 1..`upTo`, in dB.
double LargestLevelDifference(const PlayedPeriod& a, const PlayedPeriod& b, int32_t upTo) {
  double largest = 0.0;
  for (int32_t h = 1; h <= upTo; ++h) {
    largest = std::max(largest, std::fabs(double{a.levelDb[h]} - b.levelDb[h]));
  }
  return largest;
}

TEST(PlayedPeriod, TheTableIsTheGeneratorsWave) {
  const auto p = Compute(9, 56, 48, 40);
  Wavetable wave;
  GenerateWavetable(wave, 9, 56, 48);
  EXPECT_EQ(LargestDifference(p->table, wave.sample, kWaveLength), 0);
  EXPECT_EQ(p->waveform, 9);
  EXPECT_EQ(p->strength, 56);
  EXPECT_EQ(p->lowpass, 48);
  EXPECT_EQ(p->shape, 40);
}

TEST(PlayedPeriod, AtShape32TheSawtoothPlaysItsTableAndOtherWavesDoNot) {
  // The sawtooth's table is a straight ramp over +-16384, which Shape 32 maps back onto the
  // phase itself: the second read lands where the first one read. No other wave is a ramp.
  struct Row {
    int32_t waveform, strength, lowpass;
    bool identity;
  };
  const Row rows[] = {
      {0, 0, 129, true},     // the sawtooth
      {77, 0, 129, true},    // Waveform does nothing at Strength 0
      {9, 56, 48, false},    // the demo's wave
      {0, 128, 129, false},  // full strength
      {0, 0, 48, false},     // a sawtooth with its upper harmonics cleared rings: no ramp
  };
  for (const Row& r : rows) {
    const auto p = Compute(r.waveform, r.strength, r.lowpass, 32);
    Wavetable wave;
    GenerateWavetable(wave, r.waveform, r.strength, r.lowpass);
    int32_t largest = 0;
    for (int32_t k = 0; k < kPlayedPoints; ++k) {
      largest = std::max(largest, std::abs(p->played[k] - ReadTable(wave.sample, PhaseAt(k))));
    }
    if (r.identity) {
      EXPECT_LE(largest, 2) << "waveform " << r.waveform;
    } else {
      EXPECT_GT(largest, 1000) << "waveform " << r.waveform << " lowpass " << r.lowpass;
    }
  }
}

TEST(PlayedPeriod, TheSawtoothsHarmonicsFollowShape) {
  // Shape s reads the ramp s/32 times per period: at 64 and 128 the sawtooth an octave and two
  // octaves up (only every 2nd or 4th harmonic, each 1/n of its strongest); at 1 the ramp's
  // middle 1/32 (a sawtooth of 1/32 the height). Levels of a sampled ramp: 1/n to 0.05 dB.
  struct Row {
    int32_t shape;
    int32_t strongest;
    int32_t harmonic;
    double expectedDb;  // -20 log10(harmonic / strongest), or kNone where there is none
  };
  constexpr double kNone = -60.0;  // the table's own rounding stays below this
  const Row rows[] = {
      {32, 1, 2, -6.0206}, {32, 1, 3, -9.5424}, {32, 1, 10, -20.0},   {64, 2, 4, -6.0206},
      {64, 2, 1, kNone},   {64, 2, 3, kNone},   {128, 4, 8, -6.0206}, {128, 4, 12, -9.5424},
      {128, 4, 2, kNone},  {1, 1, 2, -6.0206},  {1, 1, 4, -12.0412},
  };
  for (const Row& r : rows) {
    const auto p = Compute(0, 0, 129, r.shape);
    EXPECT_EQ(p->strongest, r.strongest) << "shape " << r.shape;
    EXPECT_EQ(p->levelDb[r.strongest], 0.0f);
    if (r.expectedDb == kNone) {
      EXPECT_LT(p->levelDb[r.harmonic], r.expectedDb) << "shape " << r.shape << " h" << r.harmonic;
    } else {
      EXPECT_NEAR(p->levelDb[r.harmonic], r.expectedDb, 0.05)
          << "shape " << r.shape << " h" << r.harmonic;
    }
  }
  // Shape 1 reads entries 124..132 only: 1/32 of the ramp's height.
  const auto narrow = Compute(0, 0, 129, 1);
  const int16_t* highest = std::max_element(narrow->played, narrow->played + kPlayedPoints);
  EXPECT_NEAR(*highest, 16384 / 32, 2);
}

TEST(PlayedPeriod, EveryShapeGivesItsOwnPeriodAndHarmonics) {
  // The wave of Shape 1, 16, 32 and 128 differs pairwise, in samples and in harmonic levels.
  struct Wave {
    int32_t waveform, strength, lowpass;
  };
  const Wave waves[] = {{9, 56, 48}, {77, 128, 129}, {3, 100, 20}};
  const int32_t shapes[] = {1, 16, 32, 128};
  constexpr int32_t kCompared = 64;         // harmonics whose levels are compared
  constexpr double kDifferentDb = 6.0;      // some harmonic moves at least this far
  constexpr int32_t kDifferentUnits = 500;  // some sample moves at least this far
  for (const Wave& w : waves) {
    std::unique_ptr<PlayedPeriod> p[4];
    for (int32_t i = 0; i < 4; ++i) p[i] = Compute(w.waveform, w.strength, w.lowpass, shapes[i]);
    for (int32_t i = 0; i < 4; ++i) {
      for (int32_t j = i + 1; j < 4; ++j) {
        EXPECT_GT(LargestDifference(p[i]->played, p[j]->played, kPlayedPoints), kDifferentUnits)
            << "waveform " << w.waveform << ", shapes " << shapes[i] << " and " << shapes[j];
        EXPECT_GT(LargestLevelDifference(*p[i], *p[j], kCompared), kDifferentDb)
            << "waveform " << w.waveform << ", shapes " << shapes[i] << " and " << shapes[j];
      }
    }
  }
}

TEST(PlayedPeriod, LowpassIsHeldToTheGeneratorsDomain) {
  // Lowpass 0 clears every bin: a silent wave, no strongest harmonic, every level at the floor.
  struct Row {
    int32_t lowpass;
    int32_t held;
  };
  for (const Row& r : {Row{-5, 0}, Row{0, 0}, Row{300, 254}, Row{254, 254}}) {
    const auto p = Compute(9, 56, r.lowpass, 40);
    EXPECT_EQ(p->lowpass, r.held);
    Wavetable wave;
    GenerateWavetable(wave, 9, 56, r.held);
    EXPECT_EQ(LargestDifference(p->table, wave.sample, kWaveLength), 0) << r.lowpass;
  }
  const auto silent = Compute(9, 56, -5, 40);
  EXPECT_EQ(silent->strongest, 0);
  for (int32_t h = 0; h <= kPlayedHarmonics; ++h) ASSERT_EQ(silent->levelDb[h], kLevelFloorDb);
}

// A note rendered by the machine, its harmonics measured and set beside the played period's.
class RenderedNote : public MachineTest {
 protected:
  static constexpr int32_t kRate = 44100;
  static constexpr uint8_t kNote = 0x4A;    // 220 Hz: harmonic 24 at 5280 Hz, where the output
                                            // filters are flat to 0.1 dB, and 200 harmonics below
                                            // the voices' own Nyquist frequency
  static constexpr int32_t kSettle = 4096;  // frames skipped: attack and filters settle
  static constexpr int32_t kMeasured = 32768;  // frames measured

  // Levels in dB of harmonics 1..count of the note (arbitrary reference).
  std::vector<double> MeasureNote(const int32_t settings[4], int32_t count) {
    Start(kRate, 5512, 1);
    machine->global.waveform = static_cast<uint8_t>(settings[0]);
    machine->global.strength = static_cast<uint8_t>(settings[1]);
    machine->global.lowpass = static_cast<uint8_t>(settings[2]);
    machine->global.shape = static_cast<uint8_t>(settings[3]);
    machine->global.decay = 128;  // no decay: a steady level
    machine->ApplyParameters();
    Play(0, kNote, 128);
    const std::vector<float> x = RenderFrames(kSettle + kMeasured);

    // The voice's exact frequency: its whole phase step at the doubled rate, twice per frame.
    const uint32_t step = PhaseIncrement(NoteFrequency(kNote), 4294967296.0 / (2.0 * kRate));
    const double cyclesPerFrame = 2.0 * step / 4294967296.0;
    std::vector<double> levels;
    for (int32_t h = 1; h <= count; ++h) {
      // Blackman-Harris window: leakage from the other harmonics below -92 dB.
      std::complex<double> sum = 0.0;
      for (int32_t n = 0; n < kMeasured; ++n) {
        const double t = 2.0 * M_PI * n / (kMeasured - 1);
        const double window =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        sum += window * x[kSettle + n] *
               std::polar(1.0, -2.0 * M_PI * h * cyclesPerFrame * (kSettle + n));
      }
      levels.push_back(20.0 * std::log10(std::abs(sum)));
    }
    return levels;
  }
};

TEST_F(RenderedNote, HarmonicsMatchThePlayedPeriod) {
  // Levels relative to the strongest of the first kCompared harmonics, wherever that is, compared
  // where the period puts them above -40 dB (weaker ones are where aliases weigh).
  constexpr int32_t kCompared = 24;
  constexpr double kComparedAboveDb = -40.0;
  constexpr double kToleranceDb = 1.0;
  const int32_t rows[][4] = {
      {9, 56, 48, 40},  // the demo's settings
      {9, 56, 48, 1},  {9, 56, 48, 128}, {77, 128, 129, 32}, {3, 100, 20, 96}, {0, 0, 129, 16},
  };
  for (const auto& s : rows) {
    const auto p = Compute(s[0], s[1], s[2], s[3]);
    const std::vector<double> measured = MeasureNote(s, kCompared);
    TearDown();
    const double measuredTop = *std::max_element(measured.begin(), measured.end());
    const double periodTop = *std::max_element(p->levelDb + 1, p->levelDb + 1 + kCompared);
    double worst = 0.0;
    int32_t compared = 0;
    for (int32_t h = 1; h <= kCompared; ++h) {
      const double expected = p->levelDb[h] - periodTop;
      if (expected < kComparedAboveDb) continue;
      ++compared;
      const double got = measured[h - 1] - measuredTop;
      worst = std::max(worst, std::fabs(got - expected));
      EXPECT_NEAR(got, expected, kToleranceDb)
          << "settings " << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << ", harmonic " << h;
    }
    EXPECT_GE(compared, 4) << "settings " << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
    std::printf("settings %d %d %d %d: %d harmonics within %.3f dB\n", s[0], s[1], s[2], s[3],
                compared, worst);
  }
}

}  // namespace
