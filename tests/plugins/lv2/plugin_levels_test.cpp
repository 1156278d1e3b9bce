// The ports after the output, played through lilv: the Volume scales every sample by
// 10^(dB/20) once its ramp has settled, the level port reads the output's peak in dBFS with a
// floor, the activity port counts the notes received. And what every input control port does
// at its ends, past them and with NaN, and after the host deactivates and activates again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scripts.h"
#include "test_host.h"

namespace {

constexpr double kRate = 48000;
constexpr uint32_t kRunFrames = 512;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint8_t kKey = 57;

// Runs `runs` runs of both instances with the same events in the first of them.
void RunBoth(PortHost& a, PortHost& b, int32_t runs, const std::vector<MidiEvent>& first = {}) {
  for (int32_t r = 0; r < runs; ++r) {
    a.Run(kRunFrames, r == 0 ? first : std::vector<MidiEvent>{});
    b.Run(kRunFrames, r == 0 ? first : std::vector<MidiEvent>{});
  }
}

// Half the spacing of floats at `v`: one rounding to nearest lands within it.
double HalfUlp(float v) {
  const float m = std::fabs(v);
  return (static_cast<double>(std::nextafter(m, kInf)) - m) / 2;
}

TEST(PluginVolume, SettledScalesEverySampleByItsGain) {
  struct Row {
    float set;
    double db;  // what it plays at
    const char* why;
  };
  const Row kRows[] = {
      {-60.0f, -60.0, "the bottom"},    {-61.0f, -60.0, "a dB past the bottom"},
      {-kInf, -60.0, "minus infinity"}, {-20.0f, -20.0, "a tenth"},
      {-0.25f, -0.25, "a fraction"},    {3.0f, 3.0, "louder"},
      {6.0f, 6.0, "the top"},           {7.0f, 6.0, "a dB past the top"},
      {kInf, 6.0, "infinity"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    TestInstance plugin(kRate);
    TestInstance twin(kRate);
    ASSERT_TRUE(plugin.instance != nullptr && twin.instance != nullptr);
    plugin.controls[kDecay] = twin.controls[kDecay] = 128.0f;  // a level that holds
    RunBoth(plugin, twin, 2, {NoteOn(0, kKey, 110), NoteOn(0, 64, 90)});
    plugin.volume = r.set;
    plugin.Run(kRunFrames, {});
    twin.Run(kRunFrames, {});
    EXPECT_EQ(plugin.Output()[0], twin.Output()[0]) << "the ramp starts from the gain so far";
    float peak = 0.0f;
    for (int32_t run = 0; run < 3; ++run) {
      RunBoth(plugin, twin, 1);
      const double gain = std::pow(10.0, r.db / 20.0);
      for (uint32_t i = 0; i < kRunFrames; ++i) {
        const double exact = twin.Output()[i] * gain;
        ASSERT_LE(std::fabs(plugin.Output()[i] - exact), HalfUlp(plugin.Output()[i]) * (1 + 1e-9))
            << "frame " << i << " of settled run " << run;
        peak = std::fmax(peak, std::fabs(twin.Output()[i]));
      }
    }
    EXPECT_GT(peak, 0.1f) << "the comparison must include sound";
  }
}

TEST(PluginVolume, ChangesGlideOverFiveMillisecondsWithoutAJump) {
  TestInstance plugin(kRate);
  TestInstance twin(kRate);
  ASSERT_TRUE(plugin.instance != nullptr && twin.instance != nullptr);
  plugin.controls[kStrength] = twin.controls[kStrength] = 0.0f;
  plugin.controls[kDecay] = twin.controls[kDecay] = 128.0f;
  RunBoth(plugin, twin, 2, {NoteOn(0, kKey, 127)});
  plugin.volume = -60.0f;
  RunBoth(plugin, twin, 1);
  // The gain at each frame, where the sound is loud enough to say it.
  constexpr uint32_t kRampFrames = 240;
  double previous = 1.0;
  for (uint32_t i = 0; i < kRunFrames; ++i) {
    if (std::fabs(twin.Output()[i]) < 0.05f) continue;
    const double gain = plugin.Output()[i] / static_cast<double>(twin.Output()[i]);
    const double line = i < kRampFrames ? 1.0 - 0.999 * i / kRampFrames : 0.001;
    ASSERT_NEAR(gain, line, 1e-5) << "frame " << i;
    ASSERT_LE(gain, previous + 1e-9) << "falls all the way, frame " << i;
    previous = gain;
  }
}

// A long note and its release: every control's end shows in this sound.
std::vector<float> PlayWith(uint32_t port, float value) {
  TestInstance plugin(kRate);
  if (plugin.instance == nullptr) return {};
  Script s{"ends", 16384, {NoteOn(0, kKey, 100), NoteOff(8192, kKey)}, {{0, port, value}}};
  return plugin.Play(s, kRunFrames);
}

TEST(PluginPorts, EveryInputControlTakesBothEndsAndHoldsValuesPastThem) {
  struct Row {
    uint32_t port;
    float low, high;  // the range
    float step;       // one step (1 for the integer ports)
  };
  std::vector<Row> rows;
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    rows.push_back({i, static_cast<float>(kParamSpecs[i].minValue),
                    static_cast<float>(kParamSpecs[i].maxValue), 1.0f});
  }
  rows.push_back({kPortVolume, -60.0f, 6.0f, 1.0f});
  for (const Row& r : rows) {
    SCOPED_TRACE("port " + std::to_string(r.port));
    const std::vector<float> low = PlayWith(r.port, r.low);
    const std::vector<float> high = PlayWith(r.port, r.high);
    ASSERT_FALSE(low.empty() || high.empty());
    EXPECT_NE(low, PlayWith(r.port, r.low + r.step)) << "the bottom is a value of its own";
    EXPECT_NE(high, PlayWith(r.port, r.high - r.step)) << "the top is a value of its own";
    EXPECT_EQ(low, PlayWith(r.port, r.low - r.step)) << "a step below the range is the bottom";
    EXPECT_EQ(high, PlayWith(r.port, r.high + r.step)) << "a step above the range is the top";
    EXPECT_EQ(low, PlayWith(r.port, -kInf));
    EXPECT_EQ(high, PlayWith(r.port, kInf));
  }
}

TEST(PluginPorts, ANanOnAnyInputControlKeepsItsLastValue) {
  struct Row {
    uint32_t port;
    float value;  // away from the default
  };
  const Row kRows[] = {{kWaveform, 9}, {kStrength, 40}, {kLowpass, 12},   {kShape, 70},
                       {kDecay, 3},    {kRelease, 90},  {kPortVolume, -9}};
  for (const Row& r : kRows) {
    SCOPED_TRACE("port " + std::to_string(r.port));
    TestInstance plugin(kRate);
    TestInstance twin(kRate);
    ASSERT_TRUE(plugin.instance != nullptr && twin.instance != nullptr);
    plugin.Control(r.port) = twin.Control(r.port) = r.value;
    RunBoth(plugin, twin, 2, {NoteOn(0, kKey, 100)});
    plugin.Control(r.port) = std::nanf("");
    for (int32_t run = 0; run < 12; ++run) {
      RunBoth(plugin, twin, 1,
              run == 6 ? std::vector<MidiEvent>{NoteOff(0, kKey)} : std::vector<MidiEvent>{});
      for (uint32_t i = 0; i < kRunFrames; ++i) {
        ASSERT_EQ(plugin.Output()[i], twin.Output()[i]) << "run " << run << ", frame " << i;
      }
    }
  }
}

// Values whose sound is far from the defaults' (up to 0.65 of full scale apart).
const PortValues kReactivationRows[] = {
    {{9, 0, 12, 100, 0, 0}, 0, "a dark folded sawtooth that falls fast"},
    {{77, 128, 129, 128, 128, 127}, -12, "every maximum, 12 dB down"},
    {{0, 128, 129, 32, 32, 32}, 6, "the defaults but louder"},
};

TEST(PluginActivation, ActivatedAgainPlaysItsPortsValuesNotTheDefaults) {
  const Script s{
      "after activation",
      12000,
      {NoteOn(0, kKey, 127), NoteOn(100, 64, 90), NoteOff(6000, kKey), NoteOff(6000, 64)},
      {}};
  for (const PortValues& r : kReactivationRows) {
    SCOPED_TRACE(r.why);
    TestInstance played(kRate);
    TestInstance fresh(kRate);
    ASSERT_TRUE(played.instance != nullptr && fresh.instance != nullptr);
    played.Set(r);
    fresh.Set(r);
    played.Play(s, kRunFrames);
    lilv_instance_deactivate(played.instance);
    lilv_instance_activate(played.instance);
    EXPECT_TRUE(played.Play(s, kRunFrames) == fresh.Play(s, kRunFrames));
    EXPECT_EQ(played.activity, fresh.activity) << "the count starts again";
    EXPECT_EQ(played.level, fresh.level) << "so does the meter";
  }
}

TEST(PluginLevel, ReadsTheOutputsPeakInDbfsWithAFloor) {
  TestInstance plugin(kRate);
  ASSERT_NE(plugin.instance, nullptr);
  plugin.controls[kDecay] = 0.0f;
  plugin.Run(kRunFrames, {});
  EXPECT_EQ(plugin.level, -90.0f) << "silence reads the floor";
  // While the note rises, each run's reading is its loudest sample.
  plugin.Run(kRunFrames, {NoteOn(0, kKey, 127), NoteOn(0, 64, 127), NoteOn(0, 69, 127)});
  float peak = 0.0f;
  for (uint32_t i = 0; i < kRunFrames; ++i) peak = std::fmax(peak, std::fabs(plugin.Output()[i]));
  ASSERT_GT(peak, 0.1f);
  EXPECT_NEAR(plugin.level, 20.0 * std::log10(peak), 1e-4);
  // The chord fades within 300 ms of its end: the reading is held, then falls to the floor.
  plugin.Run(kRunFrames, {NoteOff(0, kKey), NoteOff(0, 64), NoteOff(0, 69)});
  const float held = plugin.level;
  for (int32_t run = 0; run < 20; ++run) plugin.Run(kRunFrames, {});  // 213 ms
  EXPECT_EQ(plugin.level, held) << "held";
  for (int32_t run = 0; run < 200; ++run) plugin.Run(kRunFrames, {});  // 2.1 s more
  EXPECT_EQ(plugin.level, -90.0f) << "fallen to the floor";
}

TEST(PluginLevel, FollowsTheVolume) {
  TestInstance plugin(kRate);
  TestInstance twin(kRate);
  ASSERT_TRUE(plugin.instance != nullptr && twin.instance != nullptr);
  plugin.volume = -20.0f;
  RunBoth(plugin, twin, 4, {NoteOn(0, kKey, 127)});
  EXPECT_NEAR(plugin.level, twin.level - 20.0f, 1e-4) << "the meter hears what the host hears";
}

TEST(PluginActivity, CountsTheNotesReceived) {
  struct Row {
    std::vector<std::vector<MidiEvent>> runs;
    float count;
    const char* why;
  };
  std::vector<MidiEvent> many;  // more than the 512 messages one render queues
  for (int32_t i = 0; i < 600; ++i) many.push_back(NoteOn(i / 2, static_cast<uint8_t>(i % 100), 1));
  const Row kRows[] = {
      {{{}}, 0, "none yet"},
      {{{NoteOn(0, 60, 100)}}, 1, "one"},
      {{{NoteOn(0, 60, 100), NoteOn(5, 60, 100, 9)}, {NoteOn(0, 61, 1, 15)}},
       3,
       "on every channel, across runs, the same key again"},
      {{{NoteOn(0, 60, 0), NoteOff(3, 60), Controller(4, 64, 127)}},
       0,
       "velocity 0 is a note off; note offs and controllers are no notes"},
      {{many}, 600, "a run with more messages than one render takes counts each once"},
  };
  for (const Row& r : kRows) {
    TestInstance plugin(kRate);
    ASSERT_NE(plugin.instance, nullptr);
    for (const std::vector<MidiEvent>& events : r.runs) plugin.Run(kRunFrames, events);
    EXPECT_EQ(plugin.activity, r.count) << r.why;
  }
}

}  // namespace
