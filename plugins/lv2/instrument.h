// The LV2 instrument's audio work: control ports and MIDI events handed to the live machine,
// which renders between their frames. One per plug-in instance; Run allocates and locks nothing.
#pragma once

#include <cstdint>

#include "live/level_meter.h"
#include "live/live_machine.h"
#include "live/volume.h"
#include "lv2/atom/atom.h"
#include "lv2/urid/urid.h"
#include "lv2_ports.h"

constexpr float kOutputScale = 1.0f / kFullScale;  // the machine's full scale onto +-1.0
constexpr int32_t kNotSent = -1;  // a control the machine has not received since activation

struct Instrument {
  // The live machine at `sampleRate` (kLiveLowestRate..kLiveHighestRate), activated; false for
  // another rate or when the heap refuses.
  bool Create(int32_t sampleRate, LV2_URID midiEventType);
  void Destroy();
  // A machine with no history: no sounding voice, filters at rest, every track free, the meter
  // at its floor and no note counted; every control sent again at the next run, and the
  // Volume taken there without a ramp.
  void Activate();
  // `frames` frames into `out`, reading the control ports and the MIDI sequence, at the
  // Volume port's level; the level and activity ports then say what this run played.
  void Run(uint32_t frames);
  // A host's buffer for `port`, as connect_port hands it over; null (or never connecting)
  // leaves the port unconnected, which no run dies of: an unconnected MIDI input plays no
  // events, a control keeps its last value (its default before any), and an unconnected
  // output renders frames that nobody reads, so the machine's time still moves.
  void Connect(uint32_t port, void* data);

  // The host's buffers; null where a control or the output is unconnected.
  const float* controls[kControlPorts];
  const LV2_Atom_Sequence* events;  // an empty sequence of our own where unconnected
  float* out;
  const float* volumePort;  // null where unconnected: the Volume keeps its last setting
  float* levelPort;
  float* activityPort;

  LiveMachine live;
  LV2_URID midiEvent;
  int32_t sent[kControlPorts];  // each control's value as the machine last received it
  int32_t held[kControlPorts];  // each control's last value read from its port, or its default;
                                // kept through activation, for a port that is then unconnected
  Volume volume;
  LevelMeter meter;
  uint32_t notes;     // note-ons received since activation, modulo kActivityWrap
  bool settleVolume;  // the next run takes the Volume at once: nothing sounded before it

 private:
  void SendControls();
};
