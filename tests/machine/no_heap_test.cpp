// After CreateMachine a machine never calls the heap: a whole session of every operation, at low,
// usual and extreme rates, is counted through this binary's heap watch, which sees only the
// watching thread's calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "exports/exports.h"
#include "heap_watch.h"
#include "machine/machine.h"
#include "machine/param_table.h"
#include "support/machine_fixture.h"

namespace {

constexpr int32_t kFrameCounts[] = {0, 1, 7, 8, 9, 17, 256, 2027, 16384};

TEST(HeapWatch, SeesAnAllocationAndItsRelease) {
  StartHeapWatch();
  void* volatile p = std::malloc(64);
  std::free(p);
  EXPECT_EQ(StopHeapWatch(), 2);
}

// A runtime's helper thread (libFuzzer's memory watch, a sanitizer's) allocating while the
// machine's thread is watched is not the machine's doing; the helper's own watch sees it.
TEST(HeapWatch, CountsOnlyTheWatchingThread) {
  std::atomic<int> step{0};
  int64_t helperCalls = -1;
  // Created before the watch starts: starting a thread allocates on the creating thread.
  std::thread helper([&] {
    while (step.load() != 1) std::this_thread::yield();
    StartHeapWatch();
    for (int i = 0; i < 3; ++i) {
      void* volatile p = std::malloc(32);
      std::free(p);
    }
    helperCalls = StopHeapWatch();
    step.store(2);
  });
  StartHeapWatch();
  step.store(1);
  while (step.load() != 2) std::this_thread::yield();
  const int64_t mainCalls = StopHeapWatch();
  helper.join();
  EXPECT_EQ(mainCalls, 0) << "the other thread's calls were counted here";
  EXPECT_EQ(helperCalls, 6) << "three allocations and three releases on the helper";
}

struct SessionRow {
  const char* name;
  int32_t rate;
  int32_t samplesPerTick;
  const char* why;
};

const SessionRow kSessions[] = {
    {"Rate1", 1, 1, "lowest rate and tick: the output runs away, the machine must not"},
    {"Rate8000", 8000, 1000, "lowest usual rate"},
    {"Rate44100", 44100, 5512, "the host's usual setting"},
    {"Rate768000", 768000, INT32_MAX, "highest rate, longest tick"},
};

class NoHeapAfterCreate : public ::testing::TestWithParam<SessionRow> {};

// Everything the host may do between CreateMachine and Destroy, under the watch.
TEST_P(NoHeapAfterCreate, WholeSessionMakesNoHeapCall) {
  const SessionRow& row = GetParam();
  HostTiming timing{};
  timing.samplesPerSecond = row.rate;
  timing.samplesPerTick = row.samplesPerTick;
  std::vector<float> buffer(16384);
  Machine* m = static_cast<Machine*>(CreateMachine());
  ASSERT_NE(m, nullptr);
  MachineBase& host = *m;

  StartHeapWatch();
  host.timing = &timing;
  host.Initialise(0);
  host.SetTrackCount(kVoices);
  ClearBlocks(*m);
  m->global = {7, 90, 40, 64, 10, 20};  // regenerates the wave
  for (int32_t t = 0; t < kVoices; ++t) {
    m->tracks[t] = {static_cast<uint8_t>(0x31 + t), 100, static_cast<uint8_t>(t * 8)};
  }
  host.ApplyParameters();
  for (int32_t frames : kFrameCounts) host.Render(buffer.data(), frames, 0);
  for (int32_t param = -1; param <= kParamCount; ++param) {
    for (int32_t value : {-1, 0, 1, 64, 127, 128, 254, 255}) host.ValueText(param, value);
  }
  host.StopAll();
  host.RunCommand(1);
  host.RunCommand(-1);
  host.SetTrackCount(300);
  host.Render(buffer.data(), 2027, 0);
  host.SetTrackCount(-5);
  host.Render(buffer.data(), 256, 0);
  const int64_t calls = StopHeapWatch();

  host.Destroy(kDestroyFree);
  EXPECT_EQ(calls, 0) << row.why;
}

INSTANTIATE_TEST_SUITE_P(Sessions, NoHeapAfterCreate, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
