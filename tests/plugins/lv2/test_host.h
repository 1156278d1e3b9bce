// A lilv host for the plug-in's tests: one world that finds the bundle through LV2_PATH, the
// URID map the plug-in requires, and instances run block by block with MIDI from the forge.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "call_counter.h"
#include "lv2_ports.h"

// A MIDI message at an absolute frame of a script.
struct MidiEvent {
  int64_t frame;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};

// An input control port's new value (a parameter's or the Volume's), taken by the first run
// that starts at or after `frame`.
struct ControlSet {
  int64_t frame;
  uint32_t port;
  float value;
};

// A value for every input control port, the six parameters and the Volume, as a table's row
// with why it is there.
struct PortValues {
  float controls[kControlPorts];
  float volume;
  const char* why;
};

// What a host plays: events in time order, control changes, and the frames to render.
struct Script {
  const char* name;
  int64_t frames;
  std::vector<MidiEvent> events;
  std::vector<ControlSet> controls;
};

MidiEvent NoteOn(int64_t frame, uint8_t key, uint8_t velocity, uint8_t channel = 0);
MidiEvent NoteOff(int64_t frame, uint8_t key, uint8_t channel = 0);
MidiEvent Controller(int64_t frame, uint8_t controller, uint8_t value, uint8_t channel = 0);

class UridMap {
 public:
  UridMap();
  LV2_URID Map(const char* uri);
  const char* Unmap(LV2_URID urid);

  LV2_URID_Map map;
  LV2_URID_Unmap unmap;
  LV2_Feature mapFeature;
  LV2_Feature unmapFeature;

 private:
  std::mutex lock;
  std::deque<std::string> uris;  // URID n is uris[n - 1]; a deque keeps the texts in place
};

// The world, loaded once per process from LV2_PATH.
struct TestWorld {
  static TestWorld& Get();

  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;
  UridMap urids;
  const LV2_Feature* features[3] = {nullptr, nullptr, nullptr};  // urid:map, urid:unmap
  // lilv's world is not safe to query from several threads at once; hosts serialise their
  // world calls and let only the instances' own run() calls overlap. So does this one.
  std::mutex lock;

  // A new URI node; the caller frees it.
  LilvNode* Uri(const char* uri) const { return lilv_new_uri(world, uri); }
};

// A host's port buffers for one instance, and a script played into them run by run. What the
// instance is (the plug-in through lilv, or the Instrument in process) the subclass says.
class PortHost {
 public:
  static constexpr uint32_t kLargestRun = 8192;
  static constexpr float kUnwritten = 12345.0f;

  explicit PortHost(UridMap& urids);
  virtual ~PortHost() = default;
  PortHost(const PortHost&) = delete;
  PortHost& operator=(const PortHost&) = delete;

  // The control ports' values, read by the plug-in at every run; the ports' defaults at first.
  float controls[kControlPorts];
  float volume;  // the Volume port's value, in dB
  // What the plug-in wrote to its level and activity ports at the last run; kUnwritten before.
  float level = kUnwritten;
  float activity = kUnwritten;
  // The buffer of input control port `port`: a parameter's or the Volume's.
  float& Control(uint32_t port) { return port == kPortVolume ? volume : controls[port]; }
  void Set(const PortValues& v) {
    std::copy(v.controls, v.controls + kControlPorts, controls);
    volume = v.volume;
  }

  // One run of `frames` frames (at most kLargestRun) with these events, whose frames count
  // from the start of the run. The output stays in Output() until the next run; frames the
  // plug-in did not write hold kUnwritten.
  void Run(uint32_t frames, const std::vector<MidiEvent>& events);
  const float* Output() const { return out.data(); }
  // What the plug-in's run() called on this thread: in the last run, and in the last Play.
  CallCounts runCalls{};
  CallCounts playCalls{};

  // The whole script in runs of `block` frames.
  std::vector<float> Play(const Script& script, uint32_t block);

  // The port's buffer handed over again, or null in its place (the port unconnected).
  void Connect(uint32_t port);
  void Disconnect(uint32_t port) { ConnectTo(port, nullptr); }

 protected:
  // Every port but those whose bit is set in `unconnected` (bit n for port n) gets its buffer.
  void ConnectPorts(uint32_t unconnected);
  virtual void ConnectTo(uint32_t port, void* data) = 0;
  virtual void RunInstance(uint32_t frames) = 0;

 private:
  void WriteSequence(const std::vector<MidiEvent>& events);

  std::vector<float> out;
  std::vector<uint64_t> sequence;  // 64-bit words: atoms are 8-byte aligned
  LV2_Atom_Forge forge;
  LV2_URID midiEvent;
};

// One plug-in instance loaded through lilv, instantiated, connected and activated.
class TestInstance : public PortHost {
 public:
  explicit TestInstance(double rate, uint32_t unconnected = 0);
  ~TestInstance() override;

  LilvInstance* instance = nullptr;

 private:
  void ConnectTo(uint32_t port, void* data) override;
  void RunInstance(uint32_t frames) override;
};
