// The LV2 entry points: the descriptor and the functions a host calls on an instance.
// Only lv2_descriptor leaves the shared object (lv2_exports.map).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "instrument.h"
#include "lv2/core/lv2.h"
#include "lv2/midi/midi.h"
#include "lv2/urid/urid.h"
#include "lv2_ports.h"

namespace {

// Called by the host outside the audio thread. Allocates the instance and its machine. Fails
// (null) without the host's urid:map, for a rate outside 8000 to 768000 Hz (or not a number),
// or when the heap refuses.
LV2_Handle Instantiate(const LV2_Descriptor* /*descriptor*/, double rate,
                       const char* /*bundlePath*/, const LV2_Feature* const* features) {
  const LV2_URID_Map* map = nullptr;
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
    if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
      map = static_cast<const LV2_URID_Map*>((*f)->data);
  }
  if (map == nullptr) return nullptr;
  if (!(rate >= kLiveLowestRate && rate <= kLiveHighestRate)) return nullptr;

  Instrument* instrument = new (std::nothrow) Instrument;
  if (instrument == nullptr) return nullptr;
  const LV2_URID midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
  if (!instrument->Create(static_cast<int32_t>(std::lround(rate)), midiEvent)) {
    delete instrument;
    return nullptr;
  }
  return instrument;
}

// Called on the audio thread or outside it, before run and whenever a buffer moves: only
// stores the pointer. A host may pass null, or never connect a port: run() copes.
void ConnectPort(LV2_Handle handle, uint32_t port, void* data) {
  static_cast<Instrument*>(handle)->Connect(port, data);
}

// Called outside the audio thread before the first run and after each deactivate: the
// instance starts again with no history (no sounding voice, filters at rest).
void Activate(LV2_Handle handle) { static_cast<Instrument*>(handle)->Activate(); }

// The audio thread's call: no allocation, no lock, no I/O. The wave's regeneration after a
// change of Waveform, Strength or Lowpass is bounded work (two 256-point transforms).
void Run(LV2_Handle handle, uint32_t frames) { static_cast<Instrument*>(handle)->Run(frames); }

void Deactivate(LV2_Handle /*handle*/) {}

// Called outside the audio thread, once, after the last use.
void Cleanup(LV2_Handle handle) {
  Instrument* instrument = static_cast<Instrument*>(handle);
  instrument->Destroy();
  delete instrument;
}

// The ports are the whole state: no extension interfaces.
const void* ExtensionData(const char* /*uri*/) { return nullptr; }

const LV2_Descriptor kDescriptor = {
    kPluginUri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData,
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
