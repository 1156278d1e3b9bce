// A machine set up the way the host sets one up, with helpers to write parameter blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/host_types.h"
#include "machine/machine.h"

// Marks every parameter of every block "no new value", as the host does before each tick.
void ClearBlocks(Machine& m);

class MachineTest : public ::testing::Test {
 protected:
  // Creates, sets timing, initialises and gives the machine `tracks` tracks.
  void Start(int32_t rate = 44100, int32_t samplesPerTick = 5512, int32_t tracks = 1);
  void TearDown() override;

  // One tick's writes: a note (with velocity and delay, 255 = none) on a track, then apply.
  void Play(int32_t track, uint8_t note, uint8_t velocity = kNoValue, uint8_t delay = kNoValue);
  std::vector<float> RenderFrames(int32_t frames, bool* sounding = nullptr);

  HostTiming timing{};
  Machine* machine = nullptr;
};
