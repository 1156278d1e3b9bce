// The LV2 instrument's audio work: control ports and MIDI into the machine's parameter writes,
// and renders between event frames. One per plug-in instance; Run allocates and locks nothing.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "lv2/atom/atom.h"
#include "lv2/urid/urid.h"
#include "lv2_ports.h"
#include "player/note_player.h"

class Machine;

constexpr float kOutputScale = 1.0f / 32768.0f;  // the machine's +-32768 full scale onto +-1.0
// The plug-in has no ticks. The stretch between two event frames acts as one, every event
// enters it at offset 0, and the tick length is 0: whatever Delay byte is written, its
// countdown is Delay * 0 * 2 / 128 = 0, so a note starts at the start of the next Render,
// which begins at its event's frame.
constexpr int32_t kSamplesPerTick = 0;
constexpr int32_t kNotSent = -1;  // a control the machine has not received since activation
// Sample rates the instrument plays at, in Hz. Below about 95 Hz the DC blocker's coefficient
// leaves the unit circle and the output runs to infinity; no host runs below 8000 or above 768000.
constexpr double kLowestRate = 8000.0;
constexpr double kHighestRate = 768000.0;
// Output frames rendered at a time where no output buffer is connected.
constexpr uint32_t kScratchFrames = 256;

struct Instrument {
  // Takes the machine's storage from CreateMachine and activates; false when the heap refuses.
  bool Create(int32_t sampleRate, LV2_URID midiEventType);
  void Destroy();
  // A machine with no history: constructed afresh in its storage, initialised at the sample
  // rate, all 16 voices in use; every track free; every control sent again at the next run.
  void Activate();
  // `frames` frames into `out`, reading the control ports and the MIDI sequence.
  void Run(uint32_t frames);
  // A host's buffer for `port`, as connect_port hands it over; null (or never connecting)
  // leaves the port unconnected, which no run dies of: an unconnected MIDI input plays no
  // events, a control keeps its last value (its default before any), and an unconnected
  // output renders into scratch that nobody reads, so the machine's time still moves.
  void Connect(uint32_t port, void* data);

  // The host's buffers; null where a control or the output is unconnected.
  const float* controls[kControlPorts];
  const LV2_Atom_Sequence* events;  // an empty sequence of our own where unconnected
  float* out;

  Machine* machine;
  HostTiming timing;  // the host's record the machine reads; owned here
  NotePlayer player;  // holds the writes the machine has not received yet
  LV2_URID midiEvent;
  int32_t sent[kControlPorts];  // each control's value as the machine last received it
  int32_t held[kControlPorts];  // each control's last value read from its port, or its default;
                                // kept through activation, for a port that is then unconnected
  uint32_t done;                // frames of the current run rendered so far
  float scratch[kScratchFrames];

 private:
  void SendControls();
  // Note on, note off, all notes off and all sound off, with data bytes below 128.
  static bool Plays(const uint8_t* message, uint32_t size);
  void Midi(const uint8_t* message);
  void RenderTo(uint32_t end);
  void Discard(int32_t frames);
};
