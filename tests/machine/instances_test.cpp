// Many machines side by side: a thousand created, driven in interleaved order at different sample
// rates and destroyed again, and a heap that refuses a machine's storage among many live ones.
//
// This binary replaces the global operator new and delete, so it knows which storage CreateMachine
// took (through the nothrow form) and can make that allocation fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "exports/exports.h"
#include "machine/machine.h"
#include "support/machine_fixture.h"

namespace {

constexpr int32_t kMaxLive = 2048;
void* liveStorage[kMaxLive];  // what the nothrow operator new handed out and nobody freed yet
int32_t liveCount = 0;
bool refuseNext = false;

void Remember(void* p) {
  if (liveCount < kMaxLive) liveStorage[liveCount++] = p;
}

void Forget(void* p) {
  for (int32_t i = 0; i < liveCount; ++i) {
    if (liveStorage[i] == p) {
      liveStorage[i] = liveStorage[--liveCount];
      return;
    }
  }
}

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateWatched(std::size_t size) noexcept {
  if (refuseNext) {
    refuseNext = false;
    return nullptr;
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) Remember(p);
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  Forget(p);
  std::free(p);
}

}  // namespace

// Every form is replaced, so all of them meet the same malloc and free. Never inlined: a memory
// checker that puts its own operators in their place must catch every call.
#define REPLACED __attribute__((visibility("default"), noinline))
REPLACED void* operator new(std::size_t size) { return Allocate(size); }
REPLACED void* operator new[](std::size_t size) { return Allocate(size); }
REPLACED void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateWatched(size);
}
REPLACED void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateWatched(size);
}
REPLACED void operator delete(void* p) noexcept { Release(p); }
REPLACED void operator delete[](void* p) noexcept { Release(p); }
REPLACED void operator delete(void* p, std::size_t) noexcept { Release(p); }
REPLACED void operator delete[](void* p, std::size_t) noexcept { Release(p); }
REPLACED void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
REPLACED void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// Whether this binary's operator new is the one in use: a memory checker may put its own in its
// place, and then nothing here can count or refuse.
bool StorageCounted() {
  // Called through a pointer, as CreateMachine's call is, so the checker sees this one too.
  void* (*volatile allocate)(std::size_t, const std::nothrow_t&) noexcept = &::operator new;
  const int32_t before = liveCount;
  void* probe = allocate(1, std::nothrow);
  const bool counted = liveCount == before + 1;
  ::operator delete(probe);
  return counted;
}

constexpr int32_t kMachines = 1000;
constexpr int32_t kBlocksEach = 4;
constexpr int32_t kStopAllBeforeBlock = 2;  // odd machines get a StopAll here
constexpr int32_t kRates[] = {8000,  11025, 22050, 32000,  44100,
                              48000, 88200, 96000, 192000, 768000};
constexpr int32_t kRateCount = sizeof kRates / sizeof kRates[0];
constexpr int32_t kBlockSizes[] = {1, 7, 8, 9, 17, 64, 256};
constexpr int32_t kBlockSizeCount = sizeof kBlockSizes / sizeof kBlockSizes[0];

// Machine i's set-up, different for every i and the same whenever it is built.
struct HostSetup {
  HostTiming timing{};
  int32_t tracks = 1;
};

HostSetup SetupOf(int32_t i) {
  HostSetup s;
  s.timing.samplesPerSecond = kRates[i % kRateCount];
  s.timing.samplesPerTick = 100 + i;
  s.tracks = 1 + i % kVoices;
  return s;
}

// The host's start-up and the first tick's parameter values for machine i.
Machine* StartMachine(int32_t i, HostSetup& s) {
  Machine* m = static_cast<Machine*>(CreateMachine());
  if (m == nullptr) return nullptr;
  m->timing = &s.timing;
  m->Initialise(0);
  m->SetTrackCount(s.tracks);
  ClearBlocks(*m);
  m->global = {static_cast<uint8_t>(i % 129),     static_cast<uint8_t>(i * 7 % 129),
               static_cast<uint8_t>(2 + i % 128), static_cast<uint8_t>(1 + i % 128),
               static_cast<uint8_t>(i % 129),     static_cast<uint8_t>(i % 128)};
  for (int32_t t = 0; t < s.tracks; ++t) {
    const int32_t octave = 1 + (i + t) % 8;
    const int32_t semitone = 1 + (i * 3 + t) % 12;
    m->tracks[t] = {static_cast<uint8_t>(octave * 16 + semitone),
                    static_cast<uint8_t>((i * 5 + t) % 129), static_cast<uint8_t>((i + t) % 128)};
  }
  m->ApplyParameters();
  ClearBlocks(*m);
  return m;
}

int32_t BlockFrames(int32_t i, int32_t block) { return kBlockSizes[(i + block) % kBlockSizeCount]; }

// Block `block` of machine i, appended to its recorded output.
void PlayBlock(Machine& m, int32_t i, int32_t block, std::vector<float>& recorded) {
  if (block == kStopAllBeforeBlock && i % 2 == 1) m.StopAll();
  const int32_t frames = BlockFrames(i, block);
  std::vector<float> out(static_cast<size_t>(frames));
  m.Render(out.data(), frames, 0);
  recorded.insert(recorded.end(), out.begin(), out.end());
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

TEST(Instances, ThousandInterleavedMachinesPlayAsAloneAndLeaveNothing) {
  const bool counted = StorageCounted();
  const int32_t liveBefore = liveCount;
  std::vector<HostSetup> setups(kMachines);
  std::vector<Machine*> machines(kMachines);
  for (int32_t i = 0; i < kMachines; ++i) {
    setups[i] = SetupOf(i);
    machines[i] = StartMachine(i, setups[i]);
    ASSERT_NE(machines[i], nullptr);
  }
  if (counted) {
    EXPECT_EQ(liveCount - liveBefore, kMachines);
  }

  // Each machine's blocks in its own order; the machines' turns shuffled together.
  std::vector<int32_t> turns;
  for (int32_t i = 0; i < kMachines; ++i) turns.insert(turns.end(), kBlocksEach, i);
  std::mt19937 shuffle(12345);
  std::shuffle(turns.begin(), turns.end(), shuffle);
  std::vector<int32_t> nextBlock(kMachines, 0);
  std::vector<std::vector<float>> played(kMachines);
  for (int32_t i : turns) PlayBlock(*machines[i], i, nextBlock[i]++, played[i]);

  std::vector<int32_t> endOrder(kMachines);
  for (int32_t i = 0; i < kMachines; ++i) endOrder[i] = i;
  std::shuffle(endOrder.begin(), endOrder.end(), shuffle);
  for (int32_t i : endOrder) machines[i]->Destroy(kDestroyFree);
  if (counted) {
    EXPECT_EQ(liveCount, liveBefore) << "storage left behind after every Destroy";
  }

  // Alone, each machine plays the same samples. The wave's phase step comes from the latest
  // Initialise of any machine, so a second machine at the last rate restores that value.
  HostSetup pacerSetup = SetupOf(kMachines - 1);
  int32_t mismatches = 0;
  for (int32_t i = 0; i < kMachines; ++i) {
    HostSetup s = SetupOf(i);
    Machine* alone = StartMachine(i, s);
    ASSERT_NE(alone, nullptr);
    Machine* pacer = StartMachine(kMachines - 1, pacerSetup);
    ASSERT_NE(pacer, nullptr);
    std::vector<float> solo;
    for (int32_t block = 0; block < kBlocksEach; ++block) PlayBlock(*alone, i, block, solo);
    pacer->Destroy(kDestroyFree);
    alone->Destroy(kDestroyFree);
    for (float x : played[i]) ASSERT_TRUE(std::isfinite(x)) << "machine " << i;
    if (!SameBits(solo, played[i]) && ++mismatches <= 5) {
      ADD_FAILURE() << "machine " << i << " at " << s.timing.samplesPerSecond
                    << " Hz played differently beside the others";
    }
  }
  EXPECT_EQ(mismatches, 0);
  if (counted) {
    EXPECT_EQ(liveCount, liveBefore);
  }
}

TEST(Instances, RefusedStorageAmongLiveMachinesGivesNullAndChangesNothing) {
  if (!StorageCounted()) GTEST_SKIP() << "a memory checker owns operator new; it cannot refuse";
  constexpr int32_t kAlive = 500;
  const int32_t liveBefore = liveCount;
  std::vector<HostSetup> setups(kAlive);
  std::vector<Machine*> machines;
  for (int32_t i = 0; i < kAlive; ++i) {
    setups[i] = SetupOf(i);
    machines.push_back(StartMachine(i, setups[i]));
    ASSERT_NE(machines.back(), nullptr);
  }

  refuseNext = true;
  EXPECT_EQ(CreateMachine(), nullptr);
  EXPECT_FALSE(refuseNext) << "CreateMachine did not ask the nothrow operator new";
  EXPECT_EQ(liveCount - liveBefore, kAlive) << "a refused machine left storage behind";

  // The heap gives again: the next machine is whole and plays.
  HostSetup s = SetupOf(0);
  Machine* next = StartMachine(0, s);
  ASSERT_NE(next, nullptr);
  std::vector<float> out(64);
  EXPECT_TRUE(next->Render(out.data(), 64, 0));
  next->Destroy(kDestroyFree);

  for (Machine* m : machines) m->Destroy(kDestroyFree);
  EXPECT_EQ(liveCount, liveBefore);
}

}  // namespace
