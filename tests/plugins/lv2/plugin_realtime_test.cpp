// What run() may do on a host's audio thread: no heap and no lock whatever it plays (the Volume
// moving and ramping, the level and activity ports written at every run); the wave
// regenerated once per real change of Waveform, Strength or Lowpass and never otherwise; two
// instances on two threads, while a third thread creates more, render what each renders alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "call_counter.h"
#include "scripts.h"
#include "test_host.h"

namespace {

constexpr int64_t kAtan2PerRegeneration = 129;  // one angle per spectral bin 0 to 128

TEST(CallCounter, SeesTheHeapAndLocks) {
  StartCounting();
  // Through a volatile pointer: the optimiser may drop an allocation it sees freed unused.
  char* volatile copy = strdup("a block from the heap");
  std::free(copy);
  std::mutex m;
  m.lock();
  m.unlock();
  const CallCounts calls = StopCounting();
  EXPECT_EQ(calls.heap, 2);
  if (CountsLocks()) {
    EXPECT_EQ(calls.locks, 1);
  } else {
    std::printf("locks are not counted under a sanitizer; the heap still is\n");
  }
}

TEST(PluginRealtime, RunNeitherAllocatesNorLocks) {
  std::vector<Script> scripts = SteadyScripts();
  for (Script& s : ChangingScripts()) scripts.push_back(s);
  for (const Script& s : scripts) {
    for (uint32_t block : {1u, 64u, 4096u}) {
      TestInstance plugin(48000);
      ASSERT_NE(plugin.instance, nullptr);
      plugin.Play(s, block);
      EXPECT_EQ(plugin.playCalls.heap, 0) << s.name << ", runs of " << block;
      EXPECT_EQ(plugin.playCalls.locks, 0) << s.name << ", runs of " << block;
      EXPECT_GT(plugin.playCalls.atan2, 0) << "the first run builds the wave inside run()";
      // The meter and the note count ran inside the counted calls.
      EXPECT_NE(plugin.level, PortHost::kUnwritten) << s.name;
      EXPECT_NE(plugin.activity, PortHost::kUnwritten) << s.name;
    }
  }
}

struct RegenerationStep {
  uint32_t port;  // kControlPorts: no change
  float value;
  int64_t regenerations;
  const char* why;
};

const RegenerationStep kSteps[] = {
    {kControlPorts, 0.0f, 1, "the first run after activation sends every control"},
    {kControlPorts, 0.0f, 0, "nothing moved"},
    {kWaveform, 5.0f, 1, "Waveform moved"},
    {kWaveform, 5.3f, 0, "5.3 is still Waveform 5"},
    {kWaveform, 5.6f, 1, "5.6 is Waveform 6"},
    {kStrength, 10.0f, 1, "Strength moved"},
    {kLowpass, 40.0f, 1, "Lowpass moved"},
    {kShape, 64.0f, 0, "Shape does not touch the wave"},
    {kDecay, 0.0f, 0, "nor does Decay"},
    {kRelease, 100.0f, 0, "nor does Release"},
    {kWaveform, 500.0f, 1, "beyond the range: Waveform 128"},
    {kWaveform, 600.0f, 0, "still Waveform 128"},
    {kLowpass, 40.2f, 0, "still Lowpass 40"},
    {kControlPorts, 0.0f, 0, "nothing moved, with notes in the run"},
};

TEST(PluginRealtime, RegeneratesOnlyWhenAWaveInputMoves) {
  TestInstance plugin(44100);
  ASSERT_NE(plugin.instance, nullptr);
  // Notes split every run into several renders: each must not send the controls again.
  const std::vector<MidiEvent> notes = {NoteOn(10, 57, 100), NoteOn(100, 60, 90), NoteOff(200, 57)};
  for (const RegenerationStep& step : kSteps) {
    if (step.port < kControlPorts) plugin.controls[step.port] = step.value;
    plugin.Run(256, notes);
    EXPECT_EQ(plugin.runCalls.atan2, step.regenerations * kAtan2PerRegeneration) << step.why;
  }
  // Two wave inputs moved in one run still make one regeneration.
  plugin.controls[kWaveform] = 1.0f;
  plugin.controls[kStrength] = 100.0f;
  plugin.controls[kLowpass] = 9.0f;
  plugin.Run(256, notes);
  EXPECT_EQ(plugin.runCalls.atan2, kAtan2PerRegeneration) << "three inputs, one regeneration";
  // Activation starts again: the wave's controls are sent once more, and build the wave once.
  lilv_instance_deactivate(plugin.instance);
  lilv_instance_activate(plugin.instance);
  plugin.Run(256, {});
  EXPECT_EQ(plugin.runCalls.atan2, kAtan2PerRegeneration) << "after activation";
}

// Host threads: two instances playing at once and instances created and freed beside them.
// Every Initialise writes the shared phase scale; at one rate it keeps its value throughout.
TEST(PluginThreads, TwoInstancesOnTwoThreadsRenderWhatEachRendersAlone) {
  const Script first = SteadyScripts()[1];
  const Script second = ChangingScripts()[0];
  TestInstance soloFirst(48000);
  TestInstance soloSecond(48000);
  ASSERT_TRUE(soloFirst.instance != nullptr && soloSecond.instance != nullptr);
  const std::vector<float> wantFirst = soloFirst.Play(first, 64);
  const std::vector<float> wantSecond = soloSecond.Play(second, 64);

  // Each thread creates, plays and frees instance after instance; the main thread creates and
  // frees instances all the while.
  constexpr int kRepeats = 20;
  std::atomic<int> playing{2};
  std::atomic<int> mismatches{0};
  auto play = [&](const Script& script, const std::vector<float>& want) {
    for (int r = 0; r < kRepeats; ++r) {
      TestInstance mine(48000);
      if (mine.instance == nullptr || mine.Play(script, 64) != want) ++mismatches;
    }
    --playing;
  };
  std::thread ta(play, std::cref(first), std::cref(wantFirst));
  std::thread tb(play, std::cref(second), std::cref(wantSecond));
  int created = 0;
  while (playing.load() > 0) {
    TestInstance extra(48000);
    EXPECT_NE(extra.instance, nullptr);
    ++created;
  }
  ta.join();
  tb.join();
  EXPECT_EQ(mismatches.load(), 0) << "of " << 2 * kRepeats << " plays, " << created
                                  << " instances created beside them";
}

}  // namespace
