// A lilv host for the plug-in's tests.
#include "test_host.h"

#include <gtest/gtest.h>
#include <lv2/midi/midi.h>

#include <algorithm>
#include <cstring>

#include "machine/param_table.h"

// The channel fills the low four bits of the status byte, so it must be 0 to 15: a note on for
// channel 2 is 0x90 | 2 = 0x92.
MidiEvent NoteOn(int64_t frame, uint8_t key, uint8_t velocity, uint8_t channel) {
  return MidiEvent{frame, static_cast<uint8_t>(LV2_MIDI_MSG_NOTE_ON | channel), key, velocity};
}

MidiEvent NoteOff(int64_t frame, uint8_t key, uint8_t channel) {
  return MidiEvent{frame, static_cast<uint8_t>(LV2_MIDI_MSG_NOTE_OFF | channel), key, 0};
}

MidiEvent Controller(int64_t frame, uint8_t controller, uint8_t value, uint8_t channel) {
  return MidiEvent{frame, static_cast<uint8_t>(LV2_MIDI_MSG_CONTROLLER | channel), controller,
                   value};
}

// The handles and features point back into this object, so it must stay at one address for as long
// as a plug-in may use them.
UridMap::UridMap() {
  map.handle = this;
  map.map = [](LV2_URID_Map_Handle h, const char* uri) {
    return static_cast<UridMap*>(h)->Map(uri);
  };
  unmap.handle = this;
  unmap.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID urid) {
    return static_cast<UridMap*>(h)->Unmap(urid);
  };
  mapFeature = LV2_Feature{LV2_URID__map, &map};
  unmapFeature = LV2_Feature{LV2_URID__unmap, &unmap};
}

// Asking again for a known text returns the same number. Numbers start at 1 because 0 is LV2's
// value for no URID.
LV2_URID UridMap::Map(const char* uri) {
  std::lock_guard<std::mutex> hold(lock);
  for (size_t i = 0; i < uris.size(); ++i) {
    if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  }
  uris.emplace_back(uri);
  return static_cast<LV2_URID>(uris.size());
}

const char* UridMap::Unmap(LV2_URID urid) {
  std::lock_guard<std::mutex> hold(lock);
  return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

// The static is set up once, even if several threads call at first, and is never deleted, so the
// world outlives the instances made from it. `plugin` stays null if the bundle is not found.
TestWorld& TestWorld::Get() {
  static TestWorld* w = [] {
    TestWorld* t = new TestWorld;
    t->world = lilv_world_new();
    lilv_world_load_all(t->world);  // LV2_PATH
    LilvNode* uri = t->Uri(kPluginUri);
    t->plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(t->world), uri);
    lilv_node_free(uri);
    t->features[0] = &t->urids.mapFeature;
    t->features[1] = &t->urids.unmapFeature;
    return t;
  }();
  return *w;
}

// A three-byte message takes 24 bytes in the sequence: 8 for the time, 8 for the atom's header and
// 3 padded to 8. The 32768 words therefore hold 10922 events beside the sequence's own header.
PortHost::PortHost(UridMap& urids) : out(kLargestRun), sequence(kLargestRun * 4) {
  midiEvent = urids.Map(LV2_MIDI__MidiEvent);
  lv2_atom_forge_init(&forge, &urids.map);
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    controls[i] = static_cast<float>(kParamSpecs[i].defaultValue);
  }
  volume = static_cast<float>(kVolumeDefaultDb);
}

void PortHost::Connect(uint32_t port) {
  if (port < kControlPorts) {
    ConnectTo(port, &controls[port]);
  } else if (port == kPortMidiIn) {
    ConnectTo(port, sequence.data());
  } else if (port == kPortOut) {
    ConnectTo(port, out.data());
  } else if (port == kPortVolume) {
    ConnectTo(port, &volume);
  } else if (port == kPortLevel) {
    ConnectTo(port, &level);
  } else if (port == kPortActivity) {
    ConnectTo(port, &activity);
  }
}

// Calls the virtual ConnectTo, so it has to be called from the subclass, not from PortHost's
// constructor. A mask of 4, for example, leaves out port 2.
void PortHost::ConnectPorts(uint32_t unconnected) {
  for (uint32_t port = 0; port < kPortCount; ++port) {
    if ((unconnected >> port & 1u) == 0) Connect(port);
  }
}

// Starts again at the front of the same buffer, so the port's address stays valid between runs.
// Events are written in the order given, without sorting.
void PortHost::WriteSequence(const std::vector<MidiEvent>& events) {
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(sequence.data()),
                            sequence.size() * sizeof(uint64_t));
  LV2_Atom_Forge_Frame frame;
  lv2_atom_forge_sequence_head(&forge, &frame, 0);
  for (const MidiEvent& e : events) {
    const uint8_t message[3] = {e.status, e.data1, e.data2};
    // The forge needs this order for each event: time, atom header, then the body, whose write
    // adds the padding.
    lv2_atom_forge_frame_time(&forge, e.frame);
    lv2_atom_forge_atom(&forge, sizeof message, midiEvent);
    lv2_atom_forge_write(&forge, message, sizeof message);
  }
  lv2_atom_forge_pop(&forge, &frame);
}

void PortHost::Run(uint32_t frames, const std::vector<MidiEvent>& events) {
  WriteSequence(events);
  // The whole buffer is filled, not just `frames` of it, so a write past the end of the run shows
  // too.
  std::fill(out.begin(), out.end(), kUnwritten);
  // Counting starts after the host has written its events, so that work is not charged to the
  // plug-in.
  StartCounting();
  RunInstance(frames);
  runCalls = StopCounting();
}

// `block` must lie between 1 and kLargestRun: 0 would never advance, and more would overrun the
// output buffer.
std::vector<float> PortHost::Play(const Script& script, uint32_t block) {
  std::vector<float> rendered;
  rendered.reserve(static_cast<size_t>(script.frames));
  std::vector<MidiEvent> events;
  size_t nextEvent = 0;
  size_t nextControl = 0;
  playCalls = CallCounts{};
  for (int64_t start = 0; start < script.frames; start += block) {
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(block, script.frames - start));
    // A change that falls inside a run waits for the next one; if several are due, the last for a
    // port wins.
    for (; nextControl < script.controls.size() && script.controls[nextControl].frame <= start;
         ++nextControl) {
      Control(script.controls[nextControl].port) = script.controls[nextControl].value;
    }
    events.clear();
    for (; nextEvent < script.events.size() && script.events[nextEvent].frame < start + n;
         ++nextEvent) {
      MidiEvent e = script.events[nextEvent];
      // Makes the frame relative to the run: with blocks of 256, an event at 300 becomes frame 44
      // of the second run.
      e.frame -= start;
      events.push_back(e);
    }
    Run(n, events);
    playCalls.heap += runCalls.heap;
    playCalls.locks += runCalls.locks;
    playCalls.atan2 += runCalls.atan2;
    rendered.insert(rendered.end(), out.begin(), out.begin() + n);
  }
  return rendered;
}

// On failure `instance` stays null and the test is marked as failed, but the constructor still
// returns, so callers check the pointer before they run anything.
TestInstance::TestInstance(double rate, uint32_t unconnected) : PortHost(TestWorld::Get().urids) {
  TestWorld& w = TestWorld::Get();
  if (w.plugin == nullptr) {
    ADD_FAILURE() << "no plug-in " << kPluginUri << " on LV2_PATH";
    return;
  }
  std::lock_guard<std::mutex> hold(w.lock);
  instance = lilv_plugin_instantiate(w.plugin, rate, w.features);
  if (instance == nullptr) {
    ADD_FAILURE() << "instantiation failed at " << rate;
    return;
  }
  // The defaults as the Turtle gives them, which the host starts from.
  for (uint32_t i = 0; i <= kControlPorts; ++i) {
    // The loop takes one step past the parameters, and that last step stands for the Volume, whose
    // index does not follow theirs.
    const uint32_t index = i < kControlPorts ? i : kPortVolume;
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, index);
    LilvNode* def = nullptr;
    lilv_port_get_range(w.plugin, port, &def, nullptr, nullptr);
    Control(index) = def != nullptr ? lilv_node_as_float(def) : 0.0f;
    lilv_node_free(def);
  }
  ConnectPorts(unconnected);
  lilv_instance_activate(instance);
}

// The lock covers freeing, as it does instantiation, but not deactivation.
TestInstance::~TestInstance() {
  if (instance == nullptr) return;
  lilv_instance_deactivate(instance);
  std::lock_guard<std::mutex> hold(TestWorld::Get().lock);
  lilv_instance_free(instance);
}

void TestInstance::ConnectTo(uint32_t port, void* data) {
  lilv_instance_connect_port(instance, port, data);
}

void TestInstance::RunInstance(uint32_t frames) { lilv_instance_run(instance, frames); }
