// Ports a host leaves unconnected, from instantiation on or for a stretch of runs: run() neither
// dies nor calls the heap. An unconnected MIDI input plays no events, an unconnected control
// keeps its last value (its default before any), an unconnected output is left untouched while
// the machine's time moves on, and an unconnected level or activity port is not written. Each
// case plays against a twin through lilv that has every port connected and is given what the
// unconnected port would have passed on.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "scripts.h"
#include "test_host.h"

namespace {

constexpr uint32_t kRunFrames = 256;
constexpr int32_t kRuns = 40;
constexpr int32_t kNever = -1;

constexpr uint32_t Port(uint32_t port) { return 1u << port; }
constexpr uint32_t kEveryPort = (1u << kPortCount) - 1;
constexpr bool IsInputControl(uint32_t port) { return port < kControlPorts || port == kPortVolume; }

// What the host does before one run: the run's events (frames within the run), then controls.
struct RunInput {
  int32_t run;
  std::vector<MidiEvent> events;
  std::vector<ControlSet> controls;  // `frame` unused: the value holds from this run on
};

// Notes that start, overlap and end in runs the rows below cut off, and controls that move there.
const std::vector<RunInput>& Inputs() {
  static const std::vector<RunInput> inputs = {
      {0, {NoteOn(10, 57, 127)}, {}},
      {3, {NoteOn(128, 64, 100)}, {}},
      {4, {}, {{0, kWaveform, 9.0f}, {0, kLowpass, 30.0f}}},
      {8, {}, {{0, kShape, 64.0f}, {0, kPortVolume, -12.0f}}},
      {12, {NoteOff(0, 57)}, {{0, kShape, 20.0f}}},
      {14, {}, {{0, kRelease, 100.0f}, {0, kPortVolume, 3.0f}}},
      {18, {NoteOff(200, 64)}, {}},
      {22, {NoteOn(50, 60, 110)}, {{0, kWaveform, 40.0f}}},
      {30, {NoteOff(0, 60)}, {}},
  };
  return inputs;
}

struct UnconnectedRow {
  const char* name;
  uint32_t ports;  // bit n: port n is unconnected
  int32_t from;    // first run without the ports; 0: never connected since instantiation
  int32_t to;      // run at which they are connected again, or kNever
  const char* why;
};

const UnconnectedRow kRows[] = {
    {"MidiNeverConnected", Port(kPortMidiIn), 0, kNever, "no events at all: silence"},
    {"MidiForAWhile", Port(kPortMidiIn), 2, 20,
     "the chord's second note and both note offs are lost; the held note sounds on"},
    {"WaveformNeverConnected", Port(kWaveform), 0, kNever, "the default wave throughout"},
    {"WaveformForAWhile", Port(kWaveform), 2, 10, "the move to 9 arrives only on reconnection"},
    {"ShapeAfterItMoved", Port(kShape), 9, 16, "holds the 64 it had, not the 20 set meanwhile"},
    {"EveryControlForAWhile",
     Port(kWaveform) | Port(kStrength) | Port(kLowpass) | Port(kShape) | Port(kDecay) |
         Port(kRelease) | Port(kPortVolume),
     3, 25, "all seven hold their values"},
    {"VolumeNeverConnected", Port(kPortVolume), 0, kNever, "0 dB throughout"},
    {"VolumeAfterItMoved", Port(kPortVolume), 9, 16, "holds the -12 dB it had, not the +3 dB"},
    {"LevelAndActivityNeverConnected", Port(kPortLevel) | Port(kPortActivity), 0, kNever,
     "the sound as ever, nothing written to them"},
    {"LevelAndActivityForAWhile", Port(kPortLevel) | Port(kPortActivity), 4, 20,
     "left as they were, then written again"},
    {"OutputNeverConnected", Port(kPortOut), 0, kNever, "nothing is written, nothing breaks"},
    {"OutputForAWhile", Port(kPortOut), 5, 15,
     "the note off and release in between still happen: time moved"},
    {"EveryPortNeverConnected", kEveryPort, 0, kNever, "a host that connects nothing"},
    {"EveryPortForAWhile", kEveryPort, 6, 16, "all at once, then all back"},
};

void PrintTo(const UnconnectedRow& row, std::ostream* os) { *os << row.name; }

class PluginUnconnected : public ::testing::TestWithParam<UnconnectedRow> {};

TEST_P(PluginUnconnected, PlaysWhatTheConnectedPortsGive) {
  const UnconnectedRow& row = GetParam();
  const bool midiCut = row.ports & Port(kPortMidiIn);
  const bool outCut = row.ports & Port(kPortOut);
  TestInstance plugin(48000, row.from == 0 ? row.ports : 0);
  TestInstance twin(48000);
  ASSERT_TRUE(plugin.instance != nullptr && twin.instance != nullptr);

  const bool levelCut = row.ports & Port(kPortLevel);
  const bool activityCut = row.ports & Port(kPortActivity);
  float host[kPortCount];  // what the host has written to the input control ports, by index
  for (uint32_t p = 0; p < kPortCount; ++p) host[p] = IsInputControl(p) ? plugin.Control(p) : 0;
  size_t next = 0;
  float peak = 0.0f;
  CallCounts calls{};
  for (int32_t r = 0; r < kRuns; ++r) {
    SCOPED_TRACE("run " + std::to_string(r));
    const bool cut = r >= row.from && (row.to == kNever || r < row.to);
    for (uint32_t p = 0; p < kPortCount; ++p) {
      if (!(row.ports & Port(p))) continue;
      if (r == row.from && row.from > 0) plugin.Disconnect(p);
      if (r == row.to) plugin.Connect(p);
    }
    std::vector<MidiEvent> events;
    if (next < Inputs().size() && Inputs()[next].run == r) {
      events = Inputs()[next].events;
      for (const ControlSet& c : Inputs()[next].controls) host[c.port] = c.value;
      ++next;
    }
    for (uint32_t p = 0; p < kPortCount; ++p) {
      if (!IsInputControl(p)) continue;
      plugin.Control(p) = host[p];
      // The twin is given what the plug-in sees: nothing new through a cut control.
      if (!(cut && (row.ports & Port(p)))) twin.Control(p) = host[p];
    }
    const float levelBefore = plugin.level;
    const float activityBefore = plugin.activity;
    plugin.Run(kRunFrames, events);
    twin.Run(kRunFrames, cut && midiCut ? std::vector<MidiEvent>{} : events);
    calls.heap += plugin.runCalls.heap;
    calls.locks += plugin.runCalls.locks;

    for (uint32_t i = 0; i < kRunFrames; ++i) {
      if (cut && outCut) {
        ASSERT_EQ(plugin.Output()[i], PortHost::kUnwritten) << "wrote to no output, frame " << i;
      } else {
        ASSERT_EQ(plugin.Output()[i], twin.Output()[i]) << "frame " << i << ": " << row.why;
        peak = std::fmax(peak, std::fabs(twin.Output()[i]));
      }
    }
    if (cut && levelCut) {
      ASSERT_EQ(plugin.level, levelBefore) << "wrote to an unconnected level port";
    } else if (!outCut) {
      // Without an output the plug-in's meter hears silence where the twin's hears the note.
      ASSERT_EQ(plugin.level, twin.level) << row.why;
    }
    if (cut && activityCut) {
      ASSERT_EQ(plugin.activity, activityBefore) << "wrote to an unconnected activity port";
    } else {
      ASSERT_EQ(plugin.activity, twin.activity) << row.why;
    }
  }
  EXPECT_EQ(calls.heap, 0) << "run() called the heap";
  EXPECT_EQ(calls.locks, 0) << "run() locked";
  // Where the plug-in had MIDI and an output at some point, the comparison heard a note.
  const bool heard = !(row.to == kNever && (midiCut || outCut));
  if (heard) {
    EXPECT_GT(peak, 0.05f) << "the comparison must include sound to mean anything";
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, PluginUnconnected, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
