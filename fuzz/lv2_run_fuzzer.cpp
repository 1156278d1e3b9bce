// Fuzzer over an LV2 host's calls into the instrument: instantiate at any rate, then runs of 0 to
// 16384 frames, varying per call, with MIDI events of any bytes on any channel at any frame
// (at and past the run's end, out of order), control ports at any float (NaN and infinities
// included), ports left unconnected or disconnected between runs, and deactivate/activate
// between runs.
//
// Besides the sanitizers' findings it stops on an accepted rate outside 8000 to 768000 Hz or a
// refused one inside, a heap call inside run() on the thread that calls it, a frame of the run
// left unwritten or a write outside it (anywhere at all while the output is unconnected), and
// non-finite output.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>

#include "finding.h"
#include "heap_watch.h"
#include "instrument.h"
#include "lv2/atom/forge.h"
#include "lv2/core/lv2.h"
#include "lv2/midi/midi.h"
#include "lv2/urid/urid.h"
#include "lv2_ports.h"

extern const char kFuzzerName[] = "LV2 run fuzzer";

namespace {

constexpr int32_t kMaxFrames = 16384;
constexpr int32_t kGuardFloats = 64;
constexpr int64_t kFrameBudget = 1 << 16;  // frames run per input, so each run stays short
constexpr int32_t kMaxSteps = 64;
constexpr int32_t kMaxEvents = 48;
constexpr size_t kSequenceBytes = 8192;

constexpr uint32_t kFrameCounts[] = {0, 1, 7, 8, 9, 17, 64, 256, 2027, 4096, 16384};
constexpr double kRates[] = {1.0,     94.0,    7999.0,   8000.0,   22050.0, 44100.0,
                             48000.0, 96000.0, 192000.0, 768000.0, 768001.0};
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kControls[] = {std::numeric_limits<float>::quiet_NaN(),
                               kInf,
                               -kInf,
                               -1e30f,
                               1e30f,
                               -1.0f,
                               0.0f,
                               0.5f,
                               1.0f,
                               2.0f,
                               32.0f,
                               127.5f,
                               128.0f,
                               128.49f,
                               129.0f,
                               255.0f};
// Status bytes worth hitting often: notes, controllers (All Sound Off, All Notes Off among
// them) and others that must be left alone.
constexpr uint8_t kStatusKinds[] = {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xFF};

constexpr uint32_t kCanaryBits = 0x7FA5A5A5u;
constexpr uint32_t kUnwrittenBits = 0x7FC0DEADu;

// The host's URID map: one number per URI, from 1.
struct UridMap {
  std::deque<std::string> uris;
  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
    auto* self = static_cast<UridMap*>(handle);
    for (size_t i = 0; i < self->uris.size(); ++i) {
      if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    }
    self->uris.emplace_back(uri);
    return static_cast<LV2_URID>(self->uris.size());
  }
};

alignas(64) float outBuffer[kGuardFloats + kMaxFrames + kGuardFloats];
alignas(8) uint8_t sequence[kSequenceBytes];

struct Host {
  UridMap uridMap;
  LV2_URID_Map map{&uridMap, UridMap::Map};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature* features[2] = {&mapFeature, nullptr};
  LV2_Atom_Forge forge;
  LV2_URID midiEvent = 0;
  float controls[kControlPorts];
  bool outConnected = true;
};

float PickControl(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.PickValueInArray(kControls);
  return in.ConsumeFloatingPoint<float>();
}

// A MIDI message of 1 to 3 bytes (3 mostly), on any channel.
void WriteEvent(Host& h, FuzzedDataProvider& in, int64_t frame) {
  uint8_t message[3];
  const uint32_t size = in.ConsumeBool() ? 3 : in.ConsumeIntegralInRange<uint32_t>(1, 3);
  if (in.ConsumeBool()) {
    message[0] = static_cast<uint8_t>(in.PickValueInArray(kStatusKinds) |
                                      in.ConsumeIntegralInRange<uint8_t>(0, 15));
    message[1] =
        in.ConsumeBool()
            ? in.PickValueInArray({LV2_MIDI_CTL_ALL_SOUNDS_OFF, LV2_MIDI_CTL_ALL_NOTES_OFF})
            : in.ConsumeIntegralInRange<uint8_t>(0, 127);
    message[2] = in.ConsumeIntegralInRange<uint8_t>(0, 127);
  } else {
    for (uint8_t& b : message) b = in.ConsumeIntegral<uint8_t>();
  }
  // Now and then an atom of another type, which the instrument must pass over.
  const LV2_URID type =
      in.ConsumeIntegralInRange<int32_t>(0, 15) == 0 ? h.midiEvent + 1000 : h.midiEvent;
  lv2_atom_forge_frame_time(&h.forge, frame);
  lv2_atom_forge_atom(&h.forge, size, type);
  lv2_atom_forge_write(&h.forge, message, size);
}

// The run's MIDI: events at frames from 0 to past the end, in order or not.
void WriteSequence(Host& h, FuzzedDataProvider& in, uint32_t frames) {
  lv2_atom_forge_set_buffer(&h.forge, sequence, sizeof sequence);
  LV2_Atom_Forge_Frame frame;
  lv2_atom_forge_sequence_head(&h.forge, &frame, 0);
  const int32_t count = in.ConsumeIntegralInRange<int32_t>(0, kMaxEvents);
  const bool ordered = in.ConsumeBool();
  int64_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (ordered) {
      at += in.ConsumeIntegralInRange<int64_t>(0, frames / 4 + 2);
    } else {
      at = in.ConsumeIntegralInRange<int64_t>(0, int64_t{frames} + 64);
    }
    WriteEvent(h, in, at);
  }
  lv2_atom_forge_pop(&h.forge, &frame);
}

// With the output unconnected the whole buffer is guard: run() may write nowhere in it.
void RunAndCheck(const Host& h, const LV2_Descriptor* d, LV2_Handle instance, uint32_t frames) {
  const uint32_t written = h.outConnected ? frames : 0;
  float* out = outBuffer + kGuardFloats;
  float* tail = out + written;
  const int32_t tailFloats = kMaxFrames + kGuardFloats - static_cast<int32_t>(written);
  for (int32_t i = 0; i < kGuardFloats; ++i) outBuffer[i] = std::bit_cast<float>(kCanaryBits);
  for (uint32_t i = 0; i < written; ++i) out[i] = std::bit_cast<float>(kUnwrittenBits);
  for (int32_t i = 0; i < tailFloats; ++i) tail[i] = std::bit_cast<float>(kCanaryBits);
  d->connect_port(instance, kPortOut, h.outConnected ? out : nullptr);

  ASAN_POISON_MEMORY_REGION(outBuffer, sizeof(float) * kGuardFloats);
  ASAN_POISON_MEMORY_REGION(tail, sizeof(float) * tailFloats);
  StartHeapWatch();
  d->run(instance, frames);
  const int64_t heapCalls = StopHeapWatch();
  ASAN_UNPOISON_MEMORY_REGION(outBuffer, sizeof outBuffer);

  Require(heapCalls == 0, "run() called the heap");
  for (int32_t i = 0; i < kGuardFloats; ++i) {
    Require(std::bit_cast<uint32_t>(outBuffer[i]) == kCanaryBits,
            "run() wrote before the output buffer");
  }
  for (int32_t i = 0; i < tailFloats; ++i) {
    Require(std::bit_cast<uint32_t>(tail[i]) == kCanaryBits, "run() wrote past the frame count");
  }
  for (uint32_t i = 0; i < written; ++i) {
    Require(std::bit_cast<uint32_t>(out[i]) != kUnwrittenBits, "run() left a frame unwritten");
    Require(std::isfinite(out[i]), "non-finite output");
  }
}

// A port connected to the host's buffer, or left unconnected (null), as some hosts do.
void ConnectOrNot(Host& h, const LV2_Descriptor* d, LV2_Handle instance, uint32_t port,
                  bool connected) {
  if (port < kControlPorts) {
    d->connect_port(instance, port, connected ? &h.controls[port] : nullptr);
  } else if (port == kPortMidiIn) {
    d->connect_port(instance, port, connected ? sequence : nullptr);
  } else {
    h.outConnected = connected;  // RunAndCheck hands it over
  }
}

// Mostly connected: an unconnected port is the exception a host makes.
bool PickConnected(FuzzedDataProvider& in) { return in.ConsumeIntegralInRange<int32_t>(0, 7) != 0; }

enum Step : int32_t { kRun, kSetControl, kReactivate, kConnect, kLastStep = kConnect };

}  // namespace

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const LV2_Descriptor* d = lv2_descriptor(0);
  Require(d != nullptr && lv2_descriptor(1) == nullptr, "the library describes one plug-in");
  Host h;
  lv2_atom_forge_init(&h.forge, &h.map);
  h.midiEvent = h.map.map(h.map.handle, LV2_MIDI__MidiEvent);
  const double rate =
      in.ConsumeBool() ? in.PickValueInArray(kRates) : in.ConsumeFloatingPoint<double>();
  LV2_Handle instance = d->instantiate(d, rate, "", h.features);
  const bool playable = rate >= kLiveLowestRate && rate <= kLiveHighestRate;
  if (instance == nullptr) {
    Require(!playable, "instantiate refused a rate from 8000 to 768000 Hz");
    return 0;
  }
  Require(playable, "instantiate accepted a rate outside 8000 to 768000 Hz");
  // A port the host never connects stays as instantiate left it.
  for (uint32_t p = 0; p < kControlPorts; ++p) {
    h.controls[p] = PickControl(in);
    if (PickConnected(in)) d->connect_port(instance, p, &h.controls[p]);
  }
  if (PickConnected(in)) d->connect_port(instance, kPortMidiIn, sequence);
  h.outConnected = PickConnected(in);
  d->activate(instance);

  int64_t framesLeft = kFrameBudget;
  for (int32_t step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int32_t>(0, kLastStep)) {
      case kRun: {
        uint32_t frames = in.ConsumeBool() ? in.PickValueInArray(kFrameCounts)
                                           : in.ConsumeIntegralInRange<uint32_t>(0, kMaxFrames);
        if (frames > framesLeft) frames = static_cast<uint32_t>(framesLeft);
        framesLeft -= frames;
        WriteSequence(h, in, frames);
        RunAndCheck(h, d, instance, frames);
        break;
      }
      case kSetControl:
        h.controls[in.ConsumeIntegralInRange<uint32_t>(0, kControlPorts - 1)] = PickControl(in);
        break;
      case kReactivate:
        d->deactivate(instance);
        d->activate(instance);
        break;
      case kConnect: {
        const uint32_t port = in.ConsumeIntegralInRange<uint32_t>(0, kPortCount - 1);
        ConnectOrNot(h, d, instance, port, in.ConsumeBool());
        break;
      }
    }
  }
  d->deactivate(instance);
  d->cleanup(instance);
  return 0;
}
