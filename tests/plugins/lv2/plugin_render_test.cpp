// The plug-in's sound through lilv against its Instrument driven in process: sample for sample
// at 44100 and 48000 in runs of 1, 64, 1000 and 4096 frames; notes that start at their event's
// frame; silence without MIDI; MIDI it does not play; the sustain pedal; the output's level; each
// instance at its own rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "in_process_instrument.h"
#include "scripts.h"
#include "test_host.h"

namespace {

constexpr uint32_t kBlocks[] = {1, 64, 1000, 4096};
constexpr int32_t kRates[] = {44100, 48000};

std::vector<Script> AllScripts() {
  std::vector<Script> all = SteadyScripts();
  for (Script& s : ChangingScripts()) all.push_back(s);
  return all;
}

float Peak(const std::vector<float>& v) {
  float p = 0.0f;
  for (float x : v) p = std::max(p, std::fabs(x));
  return p;
}

// The first frame where the two differ, or -1.
int64_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int64_t>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<int64_t>(n);
}

std::string TestName(const std::string& text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

using RenderCase = std::tuple<size_t, int32_t, uint32_t>;  // script, rate, block

class PluginRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(PluginRender, EqualsTheInstrumentDrivenInProcess) {
  const auto [index, rate, block] = GetParam();
  const Script script = AllScripts()[index];
  TestInstance plugin(rate);
  ASSERT_NE(plugin.instance, nullptr);
  const std::vector<float> got = plugin.Play(script, block);
  const std::vector<float> want = PlayInProcess(script, block, rate);
  ASSERT_EQ(got.size(), static_cast<size_t>(script.frames));
  const int64_t at = FirstDifference(got, want);
  EXPECT_EQ(at, -1) << "plug-in " << (at >= 0 ? got[at] : 0.0f) << ", in process "
                    << (at >= 0 ? want[at] : 0.0f);
  EXPECT_GT(Peak(want), 0.05f) << "the script must sound for the comparison to mean anything";
}

std::string RenderCaseName(const ::testing::TestParamInfo<RenderCase>& info) {
  return TestName(AllScripts()[std::get<0>(info.param)].name) + "_" +
         std::to_string(std::get<1>(info.param)) + "_block" +
         std::to_string(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Scripts, PluginRender,
                         ::testing::Combine(::testing::Range<size_t>(0, AllScripts().size()),
                                            ::testing::ValuesIn(kRates),
                                            ::testing::ValuesIn(kBlocks)),
                         RenderCaseName);

// The run length moves only where the machine rounds a voice's level to float (at the end of
// each render call): the sound itself does not depend on how the host cuts its buffers.
TEST(PluginBlocks, SizeChangesOnlyRounding) {
  constexpr float kRounding = 1e-4f;
  for (const Script& script : SteadyScripts()) {
    TestInstance whole(48000);
    ASSERT_NE(whole.instance, nullptr);
    const std::vector<float> longest = whole.Play(script, 4096);
    for (uint32_t block : {1u, 64u, 1000u}) {
      TestInstance cut(48000);
      const std::vector<float> v = cut.Play(script, block);
      ASSERT_EQ(v.size(), longest.size());
      float worst = 0.0f;
      for (size_t i = 0; i < v.size(); ++i) worst = std::max(worst, std::fabs(v[i] - longest[i]));
      EXPECT_LT(worst, kRounding) << script.name << ", runs of " << block;
    }
  }
}

// A note's first doubled-rate sample is its level before the attack's first step, 0, so its
// event's frame is still silent; the half-band's newest tap passes the next frame at once.
TEST(PluginOnset, NoteSoundsFromTheFrameAfterItsEvent) {
  for (uint32_t block : kBlocks) {
    for (int64_t frame : {0, 1, 7, 8, 63, 64, 999, 1000, 4095, 4096, 5001}) {
      TestInstance plugin(44100);
      ASSERT_NE(plugin.instance, nullptr);
      plugin.controls[kStrength] = 0.0f;  // the plain sawtooth: its first sample is -16384
      const Script script{"onset", frame + 64, {NoteOn(frame, 57, 127)}, {}};
      const std::vector<float> out = plugin.Play(script, block);
      for (int64_t i = 0; i <= frame; ++i) {
        ASSERT_EQ(out[i], 0.0f) << "frame " << i << ", note at " << frame << ", runs of " << block;
      }
      EXPECT_NE(out[frame + 1], 0.0f) << "note at " << frame << ", runs of " << block;
    }
  }
}

TEST(PluginSilence, NoMidiGivesExactSilence) {
  const float settings[][kControlPorts] = {
      {0, 128, 129, 32, 32, 32},    // the defaults
      {0, 0, 2, 32, 32, 64},        // one harmonic, read twice
      {99, 128, 129, 128, 0, 127},  // every extreme that moves the wave
  };
  for (const auto& values : settings) {
    TestInstance plugin(48000);
    ASSERT_NE(plugin.instance, nullptr);
    std::copy(values, values + kControlPorts, plugin.controls);
    for (int run = 0; run < 3; ++run) {
      plugin.Run(4096, {});
      for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(plugin.Output()[i], 0.0f) << "run " << run;
    }
  }
}

// The control ports are the only way to the global parameters (the host maps controllers to
// them), so the state a host saves is always what plays. Pitch bend, programs, pressure, the
// sound controllers and controllers the machine has no use for change nothing.
TEST(PluginMidi, OtherMessagesLeaveTheSoundAlone) {
  const Script plain{"plain", 6000, {NoteOn(100, 57, 127), NoteOff(4000, 57)}, {}};
  Script busy = plain;
  busy.events = {NoteOn(100, 57, 127),
                 MidiEvent{200, 0xE0, 0x00, 0x7F},  // pitch bend up
                 MidiEvent{300, 0xC0, 0x05, 0x00},  // program change
                 MidiEvent{400, 0xD0, 0x40, 0x00},  // channel pressure
                 MidiEvent{500, 0xA0, 57, 0x40},    // key pressure
                 Controller(600, 70, 127),          // a sound controller
                 Controller(700, 74, 0),            // brightness
                 Controller(800, 1, 64),            // modulation
                 MidiEvent{900, 0x90, 200, 127},    // a key beyond 127
                 NoteOff(4000, 57)};
  TestInstance a(44100);
  TestInstance b(44100);
  ASSERT_TRUE(a.instance != nullptr && b.instance != nullptr);
  const std::vector<float> want = a.Play(plain, 256);
  EXPECT_EQ(FirstDifference(b.Play(busy, 256), want), -1);
}

// The sustain pedal (controller 64) through the plug-in: a note released while the pedal is
// down sounds on at its level until the pedal goes up, then fades with its release. The plain
// sawtooth at velocity 127 with no decay holds one voice's full level, root mean square
// 0.5 / sqrt(3) = 0.29 (see the level test below); Release 0 fades it in well under the 100 ms
// before each window of silence. The key goes up at 0.2 s, the pedal at 0.6 s (48000 Hz).
struct PedalCase {
  const char* name;
  // Sounding 0.1 to 0.2 s after the note off, 0.5 to 0.6 s (before the pedal goes up), and
  // 0.7 to 0.8 s (after it).
  bool sounding[3];
  std::vector<MidiEvent> pedal;  // besides the note: on at frame 0, off at kKeyUp
};

TEST(PluginPedal, HoldsReleasedNotesUntilPedalUp) {
  constexpr int64_t kKeyUp = 9600;
  constexpr int64_t kPedalUp = 28800;
  constexpr uint8_t kSustain = 64;
  constexpr uint8_t kAllNotesOff = 123;
  constexpr uint8_t kResetControllers = 121;
  constexpr double kSounding = 0.2;  // most of the held level
  constexpr double kSilent = 0.01;   // 29 dB below it
  const PedalCase cases[] = {
      {"no pedal", {false, false, false}, {}},
      {"pedal down through the note off",
       {true, true, false},
       {Controller(4800, kSustain, 127), Controller(kPedalUp, kSustain, 0)}},
      {"64 is the lowest value down",
       {true, true, false},
       {Controller(4800, kSustain, 64), Controller(kPedalUp, kSustain, 63)}},
      {"63 is up", {false, false, false}, {Controller(4800, kSustain, 63)}},
      {"pedal never up", {true, true, true}, {Controller(4800, kSustain, 127)}},
      {"pedal down only after the note off",
       {false, false, false},
       {Controller(12000, kSustain, 127)}},
      {"pedal on another channel", {false, false, false}, {Controller(4800, kSustain, 127, 1)}},
      {"all notes off ends the held note",
       {true, false, false},
       {Controller(4800, kSustain, 127), Controller(19200, kAllNotesOff, 0)}},
      {"all notes off on another channel leaves it",
       {true, true, false},
       {Controller(4800, kSustain, 127), Controller(19200, kAllNotesOff, 0, 1),
        Controller(kPedalUp, kSustain, 0)}},
      {"reset all controllers lifts the pedal",
       {true, false, false},
       {Controller(4800, kSustain, 127), Controller(19200, kResetControllers, 0)}},
  };
  const auto rms = [](const std::vector<float>& v, int64_t from) {
    constexpr int64_t kWindow = 4800;  // 0.1 s
    double sum = 0.0;
    for (int64_t i = from; i < from + kWindow; ++i) sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / kWindow);
  };
  for (const PedalCase& c : cases) {
    Script script{c.name, 38400, {NoteOn(0, 57, 127)}, {}};
    for (const MidiEvent& e : c.pedal) script.events.push_back(e);
    script.events.push_back(NoteOff(kKeyUp, 57));
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });
    TestInstance plugin(48000);
    ASSERT_NE(plugin.instance, nullptr);
    plugin.controls[kStrength] = 0.0f;
    plugin.controls[kDecay] = 0.0f;
    plugin.controls[kRelease] = 0.0f;
    const std::vector<float> out = plugin.Play(script, 256);
    EXPECT_GT(rms(out, 4800), kSounding) << c.name << ": while the key is down";
    const char* const when[] = {"after the note off", "before the pedal up", "after the pedal up"};
    const int64_t from[] = {14400, 24000, 33600};
    for (int w = 0; w < 3; ++w) {
      const double level = rms(out, from[w]);
      if (c.sounding[w]) {
        EXPECT_GT(level, kSounding) << c.name << ": " << when[w];
      } else {
        EXPECT_LT(level, kSilent) << c.name << ": " << when[w];
      }
    }
  }
}

// One voice at full level plays the sawtooth at the machine's +-16384, half its +-32768 full
// scale: +-0.5, whose root mean square is 0.5 / sqrt(3). The filters pass a 220 Hz sawtooth's
// harmonics nearly whole and take away only its small constant part.
TEST(PluginLevel, OneFullVoiceSwingsHalfOfFullScale) {
  TestInstance plugin(48000);
  ASSERT_NE(plugin.instance, nullptr);
  plugin.controls[kStrength] = 0.0f;
  plugin.controls[kDecay] = 0.0f;  // the quickest way from the attack's 0.81 to velocity 127's 1.0
  const std::vector<float> out = plugin.Play(Script{"level", 24000, {NoteOn(0, 57, 127)}, {}}, 512);
  double sum = 0.0;
  for (size_t i = 12000; i < out.size(); ++i) sum += static_cast<double>(out[i]) * out[i];
  EXPECT_NEAR(std::sqrt(sum / 12000.0), 0.5 / std::sqrt(3.0), 0.005);
}

}  // namespace

namespace {

// Each instance plays at the pitch of its own rate, whatever rates the process's other instances
// run at: two at two rates played run by run side by side, then one that comes and goes, give
// each the samples it plays with no other instance about.
TEST(PluginRates, EachInstancePlaysAtItsOwnRate) {
  constexpr uint32_t kRun = 512;
  constexpr int32_t kRuns = 40;
  const auto play = [](PortHost& host, uint8_t key, std::vector<float>& out) {
    for (int32_t r = 0; r < kRuns; ++r) {
      host.Run(kRun,
               r == 0 ? std::vector<MidiEvent>{NoteOn(0, key, 127)} : std::vector<MidiEvent>{});
      out.insert(out.end(), host.Output(), host.Output() + kRun);
    }
  };
  // A4, then E5 after the other instances, on instances alone in the process.
  std::vector<float> alone44;
  std::vector<float> alone48;
  {
    TestInstance solo(44100);
    ASSERT_NE(solo.instance, nullptr);
    play(solo, 69, alone44);
    play(solo, 76, alone44);
  }
  {
    TestInstance solo(48000);
    ASSERT_NE(solo.instance, nullptr);
    play(solo, 69, alone48);
  }

  TestInstance a(44100);
  TestInstance b(48000);
  ASSERT_TRUE(a.instance != nullptr && b.instance != nullptr);
  std::vector<float> outA;
  std::vector<float> outB;
  for (int32_t r = 0; r < kRuns; ++r) {
    const std::vector<MidiEvent> events =
        r == 0 ? std::vector<MidiEvent>{NoteOn(0, 69, 127)} : std::vector<MidiEvent>{};
    a.Run(kRun, events);
    outA.insert(outA.end(), a.Output(), a.Output() + kRun);
    b.Run(kRun, events);
    outB.insert(outB.end(), b.Output(), b.Output() + kRun);
  }
  EXPECT_EQ(
      FirstDifference(outA, std::vector<float>(alone44.begin(), alone44.begin() + outA.size())),
      -1);
  EXPECT_EQ(FirstDifference(outB, alone48), -1);
  { TestInstance c(96000); }
  play(a, 76, outA);
  EXPECT_EQ(FirstDifference(outA, alone44), -1) << "after another instance's cleanup";
}

}  // namespace

namespace {

// More events in one run than the live machine queues: the run renders what it holds up to the
// event that does not fit and goes on, so the sound is that of runs which end at those events.
TEST(PluginMidi, ARunWithMoreEventsThanTheQueueHoldsPlaysThemAll) {
  constexpr uint32_t kFrames = 4096;
  constexpr int32_t kEvents = 1200;  // over twice kLiveQueueLength
  std::vector<MidiEvent> events;
  for (int32_t i = 0; i < kEvents; ++i) {
    const int64_t frame = 1 + 3 * i;
    const uint8_t key = static_cast<uint8_t>(40 + i / 2 % 30);
    events.push_back(i % 2 == 0 ? NoteOn(frame, key, 100) : NoteOff(frame, key));
  }
  InProcessInstrument whole(44100);
  InProcessInstrument pieces(44100);
  ASSERT_TRUE(whole.created && pieces.created);
  whole.Run(kFrames, events);
  const std::vector<float> a(whole.Output(), whole.Output() + kFrames);
  // Runs that end at events 400 and 800 queue fewer than kLiveQueueLength each.
  std::vector<float> b;
  const int32_t cuts[] = {0, 400, 800, kEvents};
  for (int32_t c = 0; c + 1 < 4; ++c) {
    const int64_t from = c == 0 ? 0 : events[cuts[c]].frame;
    const int64_t to = c + 2 < 4 ? events[cuts[c + 1]].frame : kFrames;
    std::vector<MidiEvent> run(events.begin() + cuts[c], events.begin() + cuts[c + 1]);
    for (MidiEvent& e : run) e.frame -= from;
    pieces.Run(static_cast<uint32_t>(to - from), run);
    b.insert(b.end(), pieces.Output(), pieces.Output() + (to - from));
  }
  EXPECT_EQ(FirstDifference(a, b), -1);
  EXPECT_GT(Peak(a), 0.05f);
}

}  // namespace
