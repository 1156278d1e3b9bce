// The C interface's constant facts: its version, the host units' full scale, the parameter
// table and the factory presets.
#include "c_api/checks.h"
#include "c_api/problem.h"
#include "c_api/vornelle.h"
#include "live/factory_presets.h"
#include "player/midi_mapping.h"
#include "player/note_player.h"
// The installed header states the version as plain numbers; the library's own come from the
// project's declaration (a test holds the two equal).
#undef VORNELLE_VERSION_MAJOR
#undef VORNELLE_VERSION_MINOR
#undef VORNELLE_VERSION_PATCH
#include "version.h"

// Answers questions about the library's constants: version, error texts, parameter ranges,
// controller mapping and factory presets. Nothing here needs a handle or an earlier call. An
// index, preset number or MIDI byte from the caller goes through its check before a table is read.
// After a refusal the calls that return text give null, while those that return a number give the
// error code in place of the value, and vornelle_problem hands out the problem text.
const char* vornelle_version() { return VORNELLE_VERSION; }

int32_t vornelle_version_number() {
  // These macros come from version.h, included after the #undef lines. Version 1.2.3 gives 1 *
  // 10000 + 2 * 100 + 3 = 10203; the numbers sort like the versions as long as minor and patch
  // stay below 100.
  return VORNELLE_VERSION_MAJOR * 10000 + VORNELLE_VERSION_MINOR * 100 + VORNELLE_VERSION_PATCH;
}

const char* vornelle_problem() { return ProblemText(); }

const char* vornelle_error_text(int32_t code) {
  switch (code) {
    case VORNELLE_OK:
      return "done";
    case VORNELLE_ERROR_ARGUMENT:
      return "an argument is outside its documented range";
    case VORNELLE_ERROR_MEMORY:
      return "out of memory";
    case VORNELLE_ERROR_SONG:
      return "the MIDI file cannot be read or played";
    case VORNELLE_ERROR_STOPPED:
      return "stopped by the frame callback";
    case VORNELLE_ERROR_FULL:
      return "the synth holds all the messages one render takes";
    // A code not listed above still gets a text, so the result can be printed without a null test.
    // A new error code needs its own case, or it ends up here.
    default:
      return "unknown code";
  }
}

int32_t vornelle_full_scale() { return static_cast<int32_t>(kFullScale); }

int32_t vornelle_param_count() { return kGlobalParamCount; }

const char* vornelle_param_name(int32_t index) {
  return CheckParamIndex(index) == VORNELLE_OK ? GlobalParam(index).name : nullptr;
}

const char* vornelle_param_description(int32_t index) {
  // The descriptions sit in an array apart from the parameter specs and are read with the same
  // index, so both must keep the same order.
  return CheckParamIndex(index) == VORNELLE_OK ? kParamDescriptions[index] : nullptr;
}

namespace {

// Made once from the parameter table, so that every call returns a text that stays.
constexpr ParamSymbolText kSymbols[kGlobalParamCount] = {
    ParamSymbol(kParamWaveform), ParamSymbol(kParamStrength), ParamSymbol(kParamLowpass),
    ParamSymbol(kParamShape),    ParamSymbol(kParamDecay),    ParamSymbol(kParamRelease),
};

}  // namespace

const char* vornelle_param_symbol(int32_t index) {
  // kSymbols is filled by hand, so its entries must follow the parameter indices; a swapped pair
  // would compile and give one parameter the other's symbol.
  return CheckParamIndex(index) == VORNELLE_OK ? kSymbols[index].text : nullptr;
}

int32_t vornelle_param_min(int32_t index) {
  const int32_t checked = CheckParamIndex(index);
  // GlobalParam sits in the branch taken after a passed check, so a bad index does not reach the
  // table.
  return checked == VORNELLE_OK ? GlobalParam(index).minValue : checked;
}

int32_t vornelle_param_max(int32_t index) {
  const int32_t checked = CheckParamIndex(index);
  return checked == VORNELLE_OK ? GlobalParam(index).maxValue : checked;
}

int32_t vornelle_param_default(int32_t index) {
  const int32_t checked = CheckParamIndex(index);
  return checked == VORNELLE_OK ? GlobalParam(index).defaultValue : checked;
}

// The index is tested before the value, so with both wrong the problem speaks of the index. The
// scaling needs the parameter's row and therefore runs after both tests have passed.
int32_t vornelle_controller_byte(int32_t index, int32_t value) {
  int32_t checked = CheckParamIndex(index);
  if (checked == VORNELLE_OK) checked = CheckDataByte(value, "controller value");
  return checked == VORNELLE_OK ? ControllerByte(value, GlobalParam(index)) : checked;
}

// Has three kinds of result: an error code for bytes out of range, a parameter's index, or
// kGlobalParamCount when the message is valid but moves no parameter.
int32_t vornelle_midi_param(int32_t status, int32_t data1) {
  int32_t checked = CheckStatusByte(status);
  if (checked == VORNELLE_OK) checked = CheckDataByte(data1, "first data byte");
  if (checked != VORNELLE_OK) return checked;
  const bool controller = (status & kStatusKindMask) == kControllerStatus;
  // A message of another kind skips the lookup: a note on, 0x90, with data byte 72 gets -1 here
  // although 72 is a parameter's controller number, and the call returns 6.
  const int32_t index = controller ? SoundControllerParam(data1) : -1;
  return index >= 0 ? index : kGlobalParamCount;
}

int32_t vornelle_preset_count() { return kFactoryPresetCount; }

namespace {

// Same pattern as CheckParamIndex, kept local because the presets are read in this file alone
// among the callers of these checks.
int32_t CheckPreset(int32_t preset) {
  if (preset >= 0 && preset < kFactoryPresetCount) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT, "preset %d is outside 0..%d", preset,
                kFactoryPresetCount - 1);
}

}  // namespace

const char* vornelle_preset_name(int32_t preset) {
  return CheckPreset(preset) == VORNELLE_OK ? kFactoryPresets[preset].label : nullptr;
}

int32_t vornelle_preset_value(int32_t preset, int32_t index) {
  int32_t checked = CheckPreset(preset);
  // Both subscripts must pass before the nested read below; the preset is tested first and its
  // refusal is the one reported.
  if (checked == VORNELLE_OK) checked = CheckParamIndex(index);
  return checked == VORNELLE_OK ? kFactoryPresets[preset].values[index] : checked;
}
