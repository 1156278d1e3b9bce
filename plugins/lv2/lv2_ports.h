// The LV2 instrument's identity: its URI, its ports in index order and its bundle's files.
// Shared by the plug-in, the generator that writes its Turtle and the tests that load it.
#pragma once

#include <cstdint>
#include <string>

#include "live/level_meter.h"
#include "live/volume.h"
#include "machine/param_table.h"

constexpr const char* kPluginUri = "urn:kx:vornelle";
constexpr const char* kPresetUriPrefix = "urn:kx:vornelle:preset:";
constexpr const char* kBundleName = "kx-vornelle.lv2";
constexpr const char* kPluginTurtle = "kx-vornelle.ttl";
constexpr const char* kPluginBinary = "kx-vornelle.so";
// The instrument's window, an X11 UI in a binary of its own.
constexpr const char* kUiUri = "urn:kx:vornelle:ui";
constexpr const char* kUiBinary = "kx-vornelle-ui.so";

// Ports 0 to 5 are the machine's six global parameters in their table order, so a control
// port's index is its parameter's index. Later ports are appended after the output, so that a
// session saved with fewer ports still finds each at its index.
constexpr uint32_t kControlPorts = kGlobalParamCount;
constexpr uint32_t kPortMidiIn = kControlPorts;
constexpr uint32_t kPortOut = kControlPorts + 1;
constexpr uint32_t kPortVolume = kControlPorts + 2;    // input, dB (kVolumeLowestDb..Highest)
constexpr uint32_t kPortLevel = kControlPorts + 3;     // output, the output's peak in dBFS
constexpr uint32_t kPortActivity = kControlPorts + 4;  // output, the count of notes received
constexpr uint32_t kPortCount = kControlPorts + 5;

constexpr const char* kMidiInSymbol = "midi_in";
constexpr const char* kOutSymbol = "out";
constexpr const char* kVolumeSymbol = "volume";
constexpr const char* kLevelSymbol = "level";
constexpr const char* kActivitySymbol = "activity";

// The level port's range as hosts draw it, in dBFS: from the meter's floor to a little above
// full scale (the output may go past it; the port then reads more than its maximum).
constexpr double kLevelLowestDb = kMeterFloorDb;
constexpr double kLevelHighestDb = 6.0;
// The activity port counts note-ons modulo 2^24, the integers a float holds exactly, so each
// new note changes the value a window compares.
constexpr uint32_t kActivityWrap = 1u << 24;

// A control port's symbol: its parameter's name in lower case ("Waveform" -> "waveform").
std::string ControlSymbol(uint32_t port);
