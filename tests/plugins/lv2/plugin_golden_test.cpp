// The plug-in's sound held against stored values: every live scenario (tests/web/scenarios.txt)
// played through the plug-in's ports in lilv, one run per render call, gives the record stored
// in tests/golden/lv2_scenarios.txt.
//
// The records are the plug-in's own, not the live machine's of live_scenarios.txt: its output
// is the machine's at 1/32768, which rounds the quietest tail samples (below 2^-126 there), so
// the machine's frames cannot be recovered from it; and it takes parameters on its ports only,
// and has no stop button: a scenario's stop reaches it as all notes off on the first channel,
// which releases that channel's notes (the note player's rule), where the live machine's
// StopAll releases the notes of every channel. The Volume port stays at 0 dB,
// which leaves every sample as the machine made it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_check.h"
#include "support/live_scenarios.h"
#include "test_host.h"

namespace {

constexpr uint8_t kAllNotesOff = 123;  // the channel's notes end, each with its release

// A scenario's commands as a host hands them to the plug-in: parameters on the control ports,
// notes and controllers as MIDI at the start of the next run, the stop button as all notes off.
bool PlayThroughPorts(const LiveScenario& s, GoldenRecord& record) {
  GoldenBegin(&record, s.name.c_str());
  TestInstance plugin(s.sampleRate);
  if (plugin.instance == nullptr) return false;
  std::vector<MidiEvent> pending;
  for (const LiveCommand& c : s.commands) {
    const uint8_t a = static_cast<uint8_t>(c.a);
    const uint8_t b = static_cast<uint8_t>(c.b);
    switch (c.kind) {
      case LiveCommand::kParam:
        plugin.controls[c.a] = static_cast<float>(c.b);
        break;
      case LiveCommand::kOn:
        pending.push_back(NoteOn(0, a, b));
        break;
      case LiveCommand::kOff:
        pending.push_back(NoteOff(0, a));
        break;
      case LiveCommand::kController:
        pending.push_back(Controller(0, a, b));
        break;
      case LiveCommand::kStop:
        pending.push_back(Controller(0, kAllNotesOff, 0));
        break;
      case LiveCommand::kRender:
        for (int32_t i = 0; i < c.b; ++i) {
          plugin.Run(static_cast<uint32_t>(c.a), pending);
          pending.clear();
          GoldenAdd(&record, plugin.Output(), c.a);
        }
        break;
    }
  }
  return true;
}

TEST(GoldenLv2, LiveScenariosThroughThePortsGiveTheStoredSound) {
  std::vector<LiveScenario> scenarios;
  std::string error;
  ASSERT_TRUE(ReadLiveScenarios(VORNELLE_LIVE_SCENARIOS, scenarios, error)) << error;
  std::vector<GoldenRecord> got(scenarios.size());
  for (size_t i = 0; i < scenarios.size(); ++i) {
    ASSERT_TRUE(PlayThroughPorts(scenarios[i], got[i])) << scenarios[i].name << ": no instance";
  }
  EXPECT_TRUE(CheckRecords("lv2_scenarios.txt",
                           "The live scenarios through the LV2 plug-in's ports: its output, "
                           "+-1.0 full scale",
                           got));
}

}  // namespace
