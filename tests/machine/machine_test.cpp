// The machine's lifecycle: construction, Initialise, track count, StopAll, About, Destroy.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "exports/exports.h"
#include "support/machine_fixture.h"
#include "support/message_box_record.h"

namespace {

// Reads the pointers through MachineBase, not Machine, because the base part is where a caller
// holding only a MachineBase finds the parameter blocks.
TEST_F(MachineTest, ConstructionPointsTheHeadAtTheBlocks) {
  Start();
  const MachineBase* base = machine;
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(base->globalParams),
            reinterpret_cast<const uint8_t*>(&machine->global));
  EXPECT_EQ(base->trackParams, &machine->tracks[0]);
  EXPECT_EQ(base->settingValues, nullptr);
  // The 16 track blocks follow the global block directly, 3 bytes each.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(base->trackParams),
            reinterpret_cast<const uint8_t*>(base->globalParams) + 6);
  // Track 15 starts 15 * 3 = 45 bytes after track 0, so padding inside or between the track blocks
  // would fail here.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&machine->tracks[15]),
            reinterpret_cast<const uint8_t*>(base->trackParams) + 45);
}

// Builds the machine by placement new in a local buffer whose bytes are all 0xA5, so a member the
// constructor leaves unset shows up as that pattern instead of a lucky zero.
TEST(MachineConstruction, TableHoldsItsIndicesAndFiltersStartAtZero) {
  alignas(Machine) unsigned char storage[sizeof(Machine)];
  std::memset(storage, 0xA5, sizeof storage);  // whatever the heap held before
  Machine* m = new (storage) Machine();
  // Entry i holding the value i marks a table that has not been generated yet. The loop includes
  // index kWaveLength, as the table has one entry more than its length.
  for (int i = 0; i <= kWaveLength; ++i) ASSERT_EQ(m->shared.wavetable.sample[i], i);
  for (float z : m->halfband.z) EXPECT_EQ(z, 0.0f);
  EXPECT_EQ(m->dc.prevIn, 0.0f);
  EXPECT_EQ(m->dc.prevOut, 0.0f);
  // Any start value from 2 to 129 passes; the test does not pin a particular one.
  EXPECT_GE(m->lowpass, 2);
  EXPECT_LE(m->lowpass, 129);
  // Destroy without bit 0 destroys but leaves the storage to its owner.
  EXPECT_EQ(m->Destroy(0), static_cast<MachineBase*>(m));
}

TEST_F(MachineTest, InitialiseSetsRateConstantsAndResetsVoices) {
  Start(48000);
  // The scale is 2^32 divided by the doubled sample rate, 2 * 48000 = 96000. Multiplying it by a
  // pitch in Hz gives the phase step per doubled-rate sample, with one cycle spanning the full
  // 32-bit range.
  EXPECT_EQ(phaseScale, 4294967296.0 / 96000.0);
  EXPECT_EQ(machine->dc.coef, static_cast<float>(1.0 - 190.0 / 48000.0));
  for (const Voice& v : machine->voices) {
    EXPECT_EQ(v.velocity, 48);
    EXPECT_EQ(v.frequency, 0.0);
    EXPECT_EQ(v.phase, 0u);
    EXPECT_TRUE(v.released);
    EXPECT_EQ(v.level, 0.0f);
    EXPECT_EQ(v.attackLeft, 0);
    // A countdown of 0 would mean a note due at once, so an idle voice needs this separate marker.
    EXPECT_EQ(v.countdown, kNothingPending);
    EXPECT_EQ(v.owner, &machine->shared);
  }
}

// A note is rendered first so that the filter and DC blocker have run before Initialise is called
// again. The copies taken before the call are then compared with the state after it.
TEST_F(MachineTest, InitialiseLeavesFilterStateAndWave) {
  Start();
  Play(0, 0x4A, 128);
  RenderFrames(64);
  const Halfband filter = machine->halfband;
  const float prevOut = machine->dc.prevOut;
  const int16_t entry = machine->shared.wavetable.sample[10];
  machine->Initialise(0);
  EXPECT_EQ(std::memcmp(filter.z, machine->halfband.z, sizeof filter.z), 0);
  EXPECT_EQ(machine->dc.prevOut, prevOut);
  EXPECT_EQ(machine->shared.wavetable.sample[10], entry);
  // The voice itself was reset, which shows that Initialise did run while the filter state and
  // wave stayed.
  EXPECT_EQ(machine->voices[0].frequency, 0.0);
}

// phaseScale is a global, not a member, so the latest Initialise of any machine decides the pitch
// of all of them. Here the second machine's 22050 Hz gives 2^32 / 44100.
TEST_F(MachineTest, PhaseScaleIsSharedByAllMachines) {
  Start(44100);
  HostTiming other{};
  other.samplesPerSecond = 22050;
  other.samplesPerTick = 2756;
  Machine* second = static_cast<Machine*>(CreateMachine());
  second->timing = &other;
  second->Initialise(0);
  second->SetTrackCount(1);
  EXPECT_EQ(phaseScale, 4294967296.0 / 44100.0);
  // The first machine now plays at the latest rate's scale: one octave up.
  Play(0, 0x4A, 128);
  // Eight frames are 16 samples at the doubled rate, hence 16 phase steps from the starting phase
  // 0. At 220 Hz that is about 0.08 of a cycle, so the phase has not wrapped.
  RenderFrames(8);
  const uint32_t phase = machine->voices[0].phase;
  EXPECT_EQ(phase, 16u * PhaseIncrement(220.0, 4294967296.0 / 44100.0));
  second->Destroy(kDestroyFree);
}

// The comparison with 0.0 is exact, with no tolerance. The flag starts as true, so the first false
// has to come from the render call.
TEST_F(MachineTest, FreshMachineRendersExactSilence) {
  Start(44100, 5512, 16);
  bool sounding = true;
  for (int call = 0; call < 4; ++call) {
    for (float v : RenderFrames(256, &sounding)) ASSERT_EQ(v, 0.0f);
    EXPECT_FALSE(sounding);
  }
}

// The count is stored as given, even when negative or too large. ActiveTracks limits it to 0
// through 16 when it is read, so code that indexes voices must use that result and not trackCount.
TEST_F(MachineTest, SetTrackCountStoresAnyCount) {
  Start();
  for (int32_t count : {1, 16, 0, -5, 300}) {
    machine->SetTrackCount(count);
    EXPECT_EQ(machine->trackCount, count);
  }
  const struct {
    int32_t count;
    int32_t active;
  } rows[] = {{-5, 0}, {0, 0}, {1, 1}, {7, 7}, {16, 16}, {17, 16}, {300, 16}};
  for (const auto& row : rows) {
    machine->SetTrackCount(row.count);
    EXPECT_EQ(machine->ActiveTracks(), row.active) << row.count;
  }
}

// The loop checks every voice, including those beyond the four tracks in use. A countdown of 0
// makes the note off due at the next render, and kKeepTarget leaves the voice's target as it was.
TEST_F(MachineTest, StopAllReplacesPendingNotesOnEveryVoice) {
  Start(44100, 5512, 4);
  Play(2, 0x4A, 128, 100);  // counting down
  machine->StopAll();
  for (const Voice& v : machine->voices) {
    EXPECT_EQ(v.pendingNote, kPendingNoteOff);
    EXPECT_EQ(v.pendingVelocity, kKeepTarget);
    EXPECT_EQ(v.countdown, 0);
  }
  bool sounding = true;
  // Delay 100 is 5512 * 2 * 100 / 128 = 8612 doubled-rate samples. These 50 calls cover 12800
  // frames, or 25600 such samples, so the replaced note would have started by now.
  for (int i = 0; i < 50; ++i) RenderFrames(256, &sounding);
  EXPECT_FALSE(sounding) << "the note that was counting down never starts";
  EXPECT_EQ(machine->voices[2].frequency, 0.0);
}

TEST_F(MachineTest, StopAllReleasesSoundingVoicesFromTheirLevel) {
  Start(44100, 5512, 2);
  // Clearing first leaves the fields not set below without a value, so a single ApplyParameters
  // call starts just the two notes.
  ClearBlocks(*machine);
  machine->tracks[0].note = 0x4A;
  machine->tracks[0].velocity = 128;
  machine->tracks[1].note = 0x51;
  machine->tracks[1].velocity = 64;
  machine->ApplyParameters();
  RenderFrames(2000);
  const float level0 = machine->voices[0].level;
  machine->StopAll();
  RenderFrames(8);
  for (int t = 0; t < 2; ++t) EXPECT_TRUE(machine->voices[t].released) << t;
  // The note off takes effect at the start of the render, so all 16 doubled-rate samples of the 8
  // frames multiply the level by releaseMul.
  EXPECT_NEAR(machine->voices[0].level, level0 * std::pow(machine->shared.releaseMul, 16), 1e-5);
  // The target is the squared velocity fraction: (128/128)^2 = 1 and (64/128)^2 = 0.25. Releasing
  // a voice does not touch it.
  EXPECT_EQ(machine->voices[0].target, 1.0f);
  EXPECT_EQ(machine->voices[1].target, 0.25f) << "targets stay";
  // Voices beyond the track count keep the note off pending until Render reaches them.
  EXPECT_EQ(machine->voices[5].countdown, 0);
}

TEST_F(MachineTest, RunCommandZeroShowsTheAboutBox) {
  Start();
  // The record outlives a single call, so it is emptied to make the counts below start from zero.
  LastMessage() = ShownMessage{};
  for (int32_t index : {1, -1, 2, 1000}) machine->RunCommand(index);
  EXPECT_EQ(LastMessage().count, 0) << "only command 0 exists";
  machine->RunCommand(0);
  EXPECT_EQ(LastMessage().count, 1);
  EXPECT_EQ(LastMessage().caption, "About kx vornelle");
  EXPECT_EQ(LastMessage().text, "kx vornelle v1.0\n\n");
}

TEST_F(MachineTest, UnusedHostHooksKeepTheirDefaultResults) {
  Start();
  MachineBase* base = machine;
  EXPECT_FALSE(base->HostHookA(1, 2, 3, 4));
  EXPECT_FALSE(base->HostHookE(1));
  EXPECT_EQ(base->HostHookH(), 0u);
  EXPECT_FALSE(base->HostHookI(1, 2, 3));
  EXPECT_EQ(base->HostHookK(1), -1);
  // These hooks return nothing to compare; the calls only show that they can be made and come
  // back.
  base->HostHookB(1);
  base->HostHookC();
  base->HostHookD(1);
  base->HostHookF(1, 2, 3);
  base->HostHookG(1);
  base->HostHookJ();
}

}  // namespace
