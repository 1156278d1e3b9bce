// The machine played live, for the web page: the live machine behind the page's calls, which
// take effect at the start of the next render, and an output buffer the page reads.
#pragma once

#include <cstdint>

#include "live/live_machine.h"

constexpr int32_t kLiveMaxFrames = 4096;  // most output frames one Render call writes

struct LiveSynth {
  // The live machine at `sampleRate` (kLiveLowestRate..kLiveHighestRate); false for another
  // rate or when the heap refuses.
  bool Create(int32_t sampleRate) { return live.Create(sampleRate); }
  void Destroy() { live.Destroy(); }

  // Global parameter 0..5 (Waveform .. Release); held to the parameter's range.
  void SetParam(int32_t index, int32_t value) { live.SetControl(index, value); }
  // MIDI key 0..127 and velocity on channel 0 (held to 0..127); velocity 0 is a note off.
  void NoteOn(int32_t key, int32_t velocity);
  void NoteOff(int32_t key);
  // A controller 0..127 with its value 0..127 on channel 0, as docs/midi.md says.
  void Controller(int32_t controller, int32_t value);
  // Every note ends with its release, as the host's stop button does.
  void StopAll() { live.StopAll(); }

  // `frames` (1..kLiveMaxFrames) output samples into `out`, in host units (+-kFullScale full
  // scale); true when any voice sounded.
  bool Render(int32_t frames);

  LiveMachine live;
  float out[kLiveMaxFrames];
};
