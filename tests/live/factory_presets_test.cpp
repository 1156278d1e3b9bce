// Each factory preset plays what its name promises: every preset's note (MIDI 57, 220 Hz) is
// rendered through the live machine every front end plays and measured, and each name's words are
// held to a property a listener would hear: a sawtooth's 1/n series, a sine's missing
// harmonics, a hollow odd series, brightness against a plain sawtooth (spectral centroid),
// sound that holds, stops or rings on after the note off, a struck fall. Every preset also plays
// its key's pitch.
#include "live/factory_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "live/live_machine.h"
#include "player/midi_mapping.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr uint8_t kKey = 57;
constexpr double kKeyHz = 220.0;
constexpr int64_t kHoldFrames = kRate;        // the key is held for a second
constexpr int64_t kTailFrames = kRate;        // and the note listened to a second after
constexpr int64_t kSpectrumFrom = kRate / 4;  // past the attack and the quickest decays
constexpr size_t kSpectrumFrames = 16384;     // 0.37 s: 81 periods, 2.7 Hz bins
constexpr int32_t kHarmonics = 100;           // all below 22050 Hz
constexpr size_t kLevelFrames = kRate / 100;  // 10 ms windows for levels
constexpr uint8_t kLoud = 127;
constexpr uint8_t kQuiet = 40;  // its decay target (40/128)^2 is a tenth of full level

// The sound of one note as measured, at full and at low velocity.
struct Sound {
  double harmonic[kHarmonics + 1];  // amplitude of harmonic n of the key's pitch, full velocity
  double centroid;                  // amplitude-weighted mean harmonic number
  double attackPeak;                // low velocity: the largest sample of the first 5 ms
  double heldEarly;                 // levels (root mean square) while held, at 0.1 s and 0.9 s
  double heldLate;
  double heldQuiet;  // at 0.9 s at low velocity
  double atNoteOff;  // the 10 ms before the note off
  double offPlus20ms;
  double offPlus500ms;
};

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

// Amplitude of the component at `hz`, through a Hann window (whose sidelobes fall far below
// the harmonics 220 Hz apart).
double Amplitude(const std::vector<float>& x, size_t from, size_t n, double hz) {
  constexpr double kTwoPi = 6.283185307179586;
  double re = 0.0;
  double im = 0.0;
  double weights = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / n);
    const double phase = kTwoPi * hz * static_cast<double>(i) / kRate;
    re += w * x[from + i] * std::cos(phase);
    im += w * x[from + i] * std::sin(phase);
    weights += w;
  }
  return 2.0 * std::sqrt(re * re + im * im) / weights;
}

double Level(const std::vector<float>& x, int64_t from) {
  double sum = 0.0;
  for (size_t i = 0; i < kLevelFrames; ++i) {
    sum += static_cast<double>(x[from + i]) * x[from + i];
  }
  return std::sqrt(sum / kLevelFrames);
}

std::vector<float> PlayNote(const int32_t (&values)[kGlobalParamCount], uint8_t velocity) {
  std::vector<float> out(kHoldFrames + kTailFrames);
  LiveMachine live;
  EXPECT_TRUE(live.Create(kRate));
  for (int32_t i = 0; i < kGlobalParamCount; ++i) live.SetControl(i, values[i]);
  live.Midi(kNoteOnStatus, kKey, velocity, 0);
  live.Render(out.data(), static_cast<int32_t>(kHoldFrames), 1.0f / kFullScale);
  live.Midi(kNoteOffStatus, kKey, 0, 0);
  live.Render(out.data() + kHoldFrames, static_cast<int32_t>(kTailFrames), 1.0f / kFullScale);
  live.Destroy();
  return out;
}

Sound Measure(const int32_t (&values)[kGlobalParamCount]) {
  const std::vector<float> loud = PlayNote(values, kLoud);
  const std::vector<float> quiet = PlayNote(values, kQuiet);
  Sound s{};
  double sum = 0.0;
  double weighted = 0.0;
  for (int32_t n = 1; n <= kHarmonics; ++n) {
    s.harmonic[n] = Amplitude(loud, kSpectrumFrom, kSpectrumFrames, kKeyHz * n);
    sum += s.harmonic[n];
    weighted += n * s.harmonic[n];
  }
  s.centroid = weighted / sum;
  for (int64_t i = 0; i < kRate / 200; ++i) {
    s.attackPeak = std::fmax(s.attackPeak, std::fabs(quiet[i]));
  }
  s.heldEarly = Level(loud, kRate / 10);
  s.heldLate = Level(loud, kRate * 9 / 10);
  s.heldQuiet = Level(quiet, kRate * 9 / 10);
  s.atNoteOff = Level(loud, kHoldFrames - kLevelFrames);
  s.offPlus20ms = Level(loud, kHoldFrames + kRate / 50);
  s.offPlus500ms = Level(loud, kHoldFrames + kRate / 2);
  return s;
}

// The yardstick for bright and warm: the plain sawtooth, as Strength 0, Lowpass 129 and Shape
// 32 define it.
const Sound& Sawtooth() {
  static const Sound s = Measure({0, 0, 129, 32, 32, 32});
  return s;
}

template <typename... Values>
std::string Text(const char* format, Values... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

double HarmonicDb(const Sound& s, int32_t n) { return Decibels(s.harmonic[n] / s.harmonic[1]); }

// The checks: whether the sound keeps a promise, with what was measured in `detail`.

// Harmonic n at 1/n of the fundamental within 0.5 dB, n = 2..12.
bool SawtoothSeries(const Sound& s, std::string& detail) {
  int32_t worst = 2;
  double worstDb = 0.0;
  for (int32_t n = 2; n <= 12; ++n) {
    const double off = HarmonicDb(s, n) + Decibels(n);
    if (std::fabs(off) >= std::fabs(worstDb)) {
      worst = n;
      worstDb = off;
    }
  }
  detail = Text("furthest from 1/n: harmonic %d, %+.2f dB", worst, worstDb);
  return std::fabs(worstDb) <= 0.5;
}

// Every other harmonic at least 30 dB below the fundamental.
bool Sine(const Sound& s, std::string& detail) {
  int32_t loudest = 2;
  for (int32_t n = 3; n <= kHarmonics; ++n) {
    if (s.harmonic[n] > s.harmonic[loudest]) loudest = n;
  }
  detail = Text("loudest other harmonic: %d at %.1f dB", loudest, HarmonicDb(s, loudest));
  return HarmonicDb(s, loudest) <= -30.0;
}

// Even harmonics 30 dB below the fundamental, the third within 10 dB of it: an odd series, as
// a clarinet's.
bool HollowSeries(const Sound& s, std::string& detail) {
  double even = -1000.0;
  for (int32_t n = 2; n <= 12; n += 2) even = std::fmax(even, HarmonicDb(s, n));
  detail = Text("loudest even harmonic %.1f dB, the third %.1f dB", even, HarmonicDb(s, 3));
  return even <= -30.0 && HarmonicDb(s, 3) >= -10.0;
}

double CentroidRatio(const Sound& s, std::string& detail) {
  const double ratio = s.centroid / Sawtooth().centroid;
  detail = Text("centroid at harmonic %.2f, %.2f times the sawtooth's", s.centroid, ratio);
  return ratio;
}

// A centroid at least 1.25 times the plain sawtooth's.
bool Bright(const Sound& s, std::string& detail) { return CentroidRatio(s, detail) >= 1.25; }

// A centroid at most 0.75 times the plain sawtooth's.
bool Dark(const Sound& s, std::string& detail) { return CentroidRatio(s, detail) <= 0.75; }

// Over half the harmonics' power above the 8th (a sawtooth has 7 % there).
bool HighPower(const Sound& s, std::string& detail) {
  double low = 0.0;
  double high = 0.0;
  for (int32_t n = 1; n <= kHarmonics; ++n) (n <= 8 ? low : high) += s.harmonic[n] * s.harmonic[n];
  const double share = high / (low + high);
  detail = Text("%.0f %% of the power above the 8th harmonic", 100.0 * share);
  return share > 0.5;
}

// The level from 0.1 s to 0.9 s into the held note within 1 %.
bool Holds(const Sound& s, std::string& detail) {
  const double change = s.heldLate / s.heldEarly - 1.0;
  detail = Text("level moved %+.2f %% while held", 100.0 * change);
  return std::fabs(change) <= 0.01;
}

// The quiet note plays within 1 % of the loud one.
bool VelocityBlind(const Sound& s, std::string& detail) {
  const double change = s.heldQuiet / s.heldLate - 1.0;
  detail = Text("velocity %d plays %+.2f %% from velocity %d", kQuiet, 100.0 * change, kLoud);
  return std::fabs(change) <= 0.01;
}

// 40 dB down 20 ms after the note off (what is left there is the DC blocker settling).
bool Stops(const Sound& s, std::string& detail) {
  const double db = Decibels(s.offPlus20ms / s.atNoteOff);
  detail = Text("%.1f dB 20 ms after the note off", db);
  return db <= -40.0;
}

// Half a second after the note off still at least 5 % (-26 dB) of its level.
bool RingsOn(const Sound& s, std::string& detail) {
  const double share = s.offPlus500ms / s.atNoteOff;
  detail = Text("%.1f %% of its level 0.5 s after the note off", 100.0 * share);
  return share >= 0.05;
}

// At low velocity the held level falls to a third of the attack's peak or below: a fall, not a
// held tone.
bool Struck(const Sound& s, std::string& detail) {
  const double share = s.heldQuiet / s.attackPeak;
  detail = Text("held at %.2f of its attack's peak", share);
  return share <= 1.0 / 3.0;
}

// What one word of a name promises, and its check against the measured sound.
struct Promise {
  const char* name;
  bool (*keeps)(const Sound& s, std::string& detail);
};

const Promise kSawtoothSeries{"a sawtooth's series", SawtoothSeries};
const Promise kSine{"a sine", Sine};
const Promise kHollowSeries{"a hollow odd series", HollowSeries};         // a reed's, hollow
const Promise kBright{"brighter than a sawtooth", Bright};                // bright, glass, buzzy
const Promise kDark{"darker than a sawtooth", Dark};                      // warm, soft
const Promise kHighPower{"power high above the fundamental", HighPower};  // metal
const Promise kHolds{"a level that holds", Holds};                        // organ, pad
const Promise kVelocityBlind{"the same level at any velocity", VelocityBlind};  // organ keys
const Promise kStops{"silence at the note off", Stops};                         // organ, stab
const Promise kRingsOn{"sound that rings on after the note off", RingsOn};      // bells, pad
const Promise kStruck{"a struck fall", Struck};  // bells, stab, clang

struct PresetRow {
  const char* label;
  std::vector<const Promise*> promises;
};

const PresetRow kRows[] = {
    {"Plain Sawtooth", {&kSawtoothSeries}},
    {"Soft Sine", {&kSine, &kDark}},
    {"Hollow Reed", {&kHollowSeries}},
    {"Glass Bells", {&kBright, &kRingsOn, &kStruck}},
    {"Buzzy Organ", {&kBright, &kHolds, &kVelocityBlind, &kStops}},
    {"Warm Pad", {&kDark, &kHolds, &kRingsOn}},
    {"Bright Stab", {&kBright, &kStops, &kStruck}},
    {"Metal Clang", {&kHighPower, &kStruck}},
};

void PrintTo(const PresetRow& row, std::ostream* os) { *os << row.label; }

const FactoryPreset* Find(const char* label) {
  for (const FactoryPreset& p : kFactoryPresets) {
    if (std::string(p.label) == label) return &p;
  }
  return nullptr;
}

class FactoryPresetSound : public ::testing::TestWithParam<PresetRow> {};

TEST_P(FactoryPresetSound, PlaysWhatItsNamePromises) {
  const PresetRow& row = GetParam();
  const FactoryPreset* preset = Find(row.label);
  ASSERT_NE(preset, nullptr) << "no preset named " << row.label;
  const Sound s = Measure(preset->values);
  for (const Promise* p : row.promises) {
    std::string detail;
    EXPECT_TRUE(p->keeps(s, detail)) << row.label << " should play " << p->name << ": " << detail;
    std::printf("%s, %s: %s\n", row.label, p->name, detail.c_str());
  }
  // Every preset plays its key: the fundamental at most 15 dB below the loudest harmonic (a
  // second read at Shape 64 or 96 plays a sawtooth an octave or a twelfth up, without it).
  double loudest = 0.0;
  for (int32_t n = 1; n <= kHarmonics; ++n) loudest = std::fmax(loudest, s.harmonic[n]);
  EXPECT_GE(Decibels(s.harmonic[1] / loudest), -15.0) << row.label << " does not play its key";
}

INSTANTIATE_TEST_SUITE_P(Presets, FactoryPresetSound, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.label; *c != '\0'; ++c) {
                             if (*c != ' ') name += *c;
                           }
                           return name;
                         });

// Every factory preset has its row above: a new preset comes with what its name promises.
TEST(FactoryPresetRows, EveryPresetHasItsPromises) {
  for (const FactoryPreset& p : kFactoryPresets) {
    bool found = false;
    for (const PresetRow& row : kRows) found |= std::string(row.label) == p.label;
    EXPECT_TRUE(found) << p.label;
  }
}

}  // namespace
