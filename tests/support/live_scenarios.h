// Fixed sessions of the live machine, read from a scenario file (tests/web/scenarios.txt): the
// commands each front end's test plays into its own live machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LiveCommand {
  enum Kind { kParam, kOn, kOff, kController, kStop, kRender };
  Kind kind;
  int32_t a;  // parameter index, key, controller or frames per render call
  int32_t b;  // value, velocity or render calls
};

struct LiveScenario {
  std::string name;
  int32_t sampleRate;
  std::vector<LiveCommand> commands;
};

// Every scenario of the file at `path`; false with a line saying what is wrong in `error`.
//   scenario NAME RATE | param INDEX VALUE | on KEY VELOCITY | off KEY | cc CONTROLLER VALUE
//   stop | render FRAMES [CALLS]
bool ReadLiveScenarios(const std::string& path, std::vector<LiveScenario>& out, std::string& error);
