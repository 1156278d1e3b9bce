// The machine's nine parameters: names, ranges, no-value markers and defaults.
// The one source for the host's info record, the renderer's options and other plug-in formats.
#pragma once

#include <cstdint>

#include "host/host_types.h"

enum ParamIndex : int32_t {
  kParamWaveform = 0,
  kParamStrength,
  kParamLowpass,
  kParamShape,
  kParamDecay,
  kParamRelease,
  kParamNoteIndex,
  kParamVelocity,
  kParamDelay,
};

// kGlobalParamCount, kTrackParamCount and kParamCount come with the parameter blocks in
// host_types.h.
static_assert(kParamNoteIndex == kGlobalParamCount);
static_assert(kParamDelay + 1 == kParamCount);

constexpr int32_t kGlobalParamFlags = 2;  // the host's flags for a global parameter row
constexpr int32_t kTrackParamFlags = 0;

// Rows in index order: the six global parameters, then the three track parameters. Visible to
// the compiler, so that what follows from a row (a range, a count of steps) is a constant.
inline constexpr ParameterSpec kParamSpecs[kParamCount] = {
    {kParamByte, "Waveform", "Waveform", 0, 128, kNoValue, kGlobalParamFlags, 0},
    {kParamByte, "Strength", "Strength", 0, 128, kNoValue, kGlobalParamFlags, 128},
    {kParamByte, "Lowpass", "Lowpass", 2, 129, kNoValue, kGlobalParamFlags, 129},
    {kParamByte, "Shape", "Shape", 1, 128, kNoValue, kGlobalParamFlags, 32},
    {kParamByte, "Decay", "Decay", 0, 128, kNoValue, kGlobalParamFlags, 32},
    {kParamByte, "Release", "Release", 0, 127, kNoValue, kGlobalParamFlags, 32},
    {kParamNote, "Note", "Note", 1, 156, kNoNote, kTrackParamFlags, 0},
    {kParamByte, "Velocity", "Trigger velocity", 0, 128, kNoValue, kTrackParamFlags, 128},
    {kParamByte, "Delay", "Trigger delay", 0, 127, kNoValue, kTrackParamFlags, 0},
};

// What each global parameter does, in a user's words, in table order: the one text that the
// C interface, the LV2 port comments, the LV2 window's help line and the web page's hover text
// show. Kept beside the host's rows, not in them: the host's row layout has no room for it.
inline constexpr const char* kParamDescriptions[kGlobalParamCount] = {
    "Picks the wave: each value draws the harmonics' phases from its own random seed, so every "
    "value is a timbre of its own.",
    "How far the harmonics' phases move toward the random angles Waveform picks: 0 is a plain "
    "sawtooth, 128 the whole way.",
    "How many harmonics the wave keeps (Lowpass - 1 of them): lower values sound darker, 129 "
    "keeps all 128.",
    "How far the wave folds into itself: it is read a second time at a place the first read "
    "picks, times Shape / 32. 32 keeps a sawtooth plain, higher values add ripples and edge.",
    "How fast a held note falls from its attack toward the level its velocity sets: higher is "
    "slower, 128 does not fall at all.",
    "How long a note fades after its key is let go: higher is longer.",
};

// A parameter's name in lower case ("waveform", "lowpass"): the one word the renderer's options,
// the LV2 instrument's port symbols and the web page's option names call it by. Made from the
// table's name, so a renamed parameter renames all of them.
constexpr int32_t kParamSymbolBytes = 16;  // the longest name and its terminating zero
struct ParamSymbolText {
  char text[kParamSymbolBytes];
};
constexpr ParamSymbolText ParamSymbol(int32_t index) {
  ParamSymbolText symbol{};
  const char* name = kParamSpecs[index].name;
  for (int32_t i = 0; name[i] != '\0' && i + 1 < kParamSymbolBytes; ++i) {
    const char c = name[i];
    symbol.text[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return symbol;
}
static_assert(ParamSymbol(kParamWaveform).text[0] == 'w');

// Each global parameter's byte in the host's block, in table order.
constexpr uint8_t GlobalParams::*kGlobalFields[kGlobalParamCount] = {
    &GlobalParams::waveform, &GlobalParams::strength, &GlobalParams::lowpass,
    &GlobalParams::shape,    &GlobalParams::decay,    &GlobalParams::release,
};

// Delay D starts a note D/kDelaySteps of a tick late: the Delay byte's values divide the tick.
constexpr int32_t kDelaySteps = kParamSpecs[kParamDelay].maxValue + 1;
