// The LV2 instrument's identity: its URI, its ports in index order and its bundle's files.
// Shared by the plug-in, the generator that writes its Turtle and the tests that load it.
#pragma once

#include <cstdint>
#include <string>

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
// port's index is its parameter's index.
constexpr uint32_t kControlPorts = kGlobalParamCount;
constexpr uint32_t kPortMidiIn = kControlPorts;
constexpr uint32_t kPortOut = kControlPorts + 1;
constexpr uint32_t kPortCount = kControlPorts + 2;

constexpr const char* kMidiInSymbol = "midi_in";
constexpr const char* kOutSymbol = "out";

// A control port's symbol: its parameter's name in lower case ("Waveform" -> "waveform").
std::string ControlSymbol(uint32_t port);
