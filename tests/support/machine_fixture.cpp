// A machine set up the way the host sets one up, with helpers to write parameter blocks.
#include "support/machine_fixture.h"

#include <cstring>

#include "exports/exports.h"

// Holds the life of a test machine: Start creates it, links it to the fixture's timing,
// initialises it and empties its parameter blocks; TearDown destroys it. Play and RenderFrames use
// the machine without a null check, so Start must have succeeded first. Play clears the blocks
// both before and after applying, so one call's writes don't linger into the next.
void ClearBlocks(Machine& m) {
  std::memset(&m.global, kNoValue, sizeof m.global);
  for (TrackParams& t : m.tracks) {
    t.note = kNoNote;
    t.velocity = kNoValue;
    t.delay = kNoValue;
  }
}

void MachineTest::Start(int32_t rate, int32_t samplesPerTick, int32_t tracks) {
  timing.samplesPerSecond = rate;
  timing.samplesPerTick = samplesPerTick;
  machine = static_cast<Machine*>(CreateMachine());
  ASSERT_NE(machine, nullptr);
  // The machine holds a pointer to the fixture's own member, so later changes to timing are seen
  // through it.
  machine->timing = &timing;
  machine->Initialise(0);
  machine->SetTrackCount(tracks);
  ClearBlocks(*machine);
}

void MachineTest::TearDown() {
  // Null when a test never called Start or creation failed.
  if (machine != nullptr) machine->Destroy(kDestroyFree);
  machine = nullptr;
}

void MachineTest::Play(int32_t track, uint8_t note, uint8_t velocity, uint8_t delay) {
  ClearBlocks(*machine);
  machine->tracks[track].note = note;
  machine->tracks[track].velocity = velocity;
  machine->tracks[track].delay = delay;
  machine->ApplyParameters();
  ClearBlocks(*machine);
}

std::vector<float> MachineTest::RenderFrames(int32_t frames, bool* sounding) {
  std::vector<float> out(static_cast<size_t>(frames));
  const bool result = machine->Render(out.data(), frames, 0);
  if (sounding != nullptr) *sounding = result;
  return out;
}
