// The machine played live, for the C interface: notes and settings as they come, rendered in
// whatever runs the caller asks for. Writes go through the note player, as in the LV2 plug-in.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "player/note_player.h"

class Machine;

constexpr int32_t kLiveMaxFrames = 4096;  // most output frames one Render call writes
// No ticks here: a write made between two renders starts with the next one, so its Delay
// counts down over 0 frames (Delay * 0 * 2 / 128) whatever the byte says.
constexpr int32_t kLiveSamplesPerTick = 0;

struct LiveSynth {
  // A machine from CreateMachine at `sampleRate`, all 16 tracks in use; false when the heap
  // refuses.
  bool Create(int32_t sampleRate);
  void Destroy();

  // Global parameter 0..5 (Waveform .. Release); held to the parameter's range.
  void SetParam(int32_t index, int32_t value);
  // MIDI key and velocity 0..127 on channel 0; velocity 0 is a note off.
  void NoteOn(int32_t key, int32_t velocity);
  void NoteOff(int32_t key);
  // A controller (0..127) as the note player takes it on channel 0: the sustain pedal (64),
  // all sound off and all notes off (120, 123), and 70..75 onto the six parameters.
  void Controller(int32_t controller, int32_t value);
  // Every note ends with its release, as the host's stop button does.
  void StopAll();

  // `frames` (1..kLiveMaxFrames) output samples into `out`, in host units (+-32768 full scale);
  // true when any voice sounded.
  bool Render(int32_t frames);

  Machine* machine;
  HostTiming timing;  // the record the machine reads; owned here
  NotePlayer player;  // holds the writes the machine has not received yet
  float out[kLiveMaxFrames];
};
