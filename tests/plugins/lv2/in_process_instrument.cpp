// The plug-in's Instrument driven in process.
#include "in_process_instrument.h"

#include <gtest/gtest.h>
#include <lv2/midi/midi.h>

InProcessInstrument::InProcessInstrument(int32_t rate, uint32_t unconnected)
    : PortHost(TestWorld::Get().urids) {
  // The URID comes from the same map PortHost was given, so both sides number the MIDI event type
  // alike.
  created = instrument.Create(rate, TestWorld::Get().urids.Map(LV2_MIDI__MidiEvent));
  if (!created) {
    ADD_FAILURE() << "the Instrument's machine could not be created";
    // Leaves the ports unconnected; created stays false, so the destructor skips Destroy.
    return;
  }
  ConnectPorts(unconnected);
}

InProcessInstrument::~InProcessInstrument() {
  if (created) instrument.Destroy();
}

void InProcessInstrument::ConnectTo(uint32_t port, void* data) { instrument.Connect(port, data); }

void InProcessInstrument::RunInstance(uint32_t frames) { instrument.Run(frames); }

std::vector<float> PlayInProcess(const Script& script, uint32_t block, int32_t rate) {
  // Built anew for each call, so no notes or control values carry over from an earlier script.
  InProcessInstrument driven(rate);
  return driven.Play(script, block);
}
