// The plain-C interface the web page's module exports.
#include "web/web_api.h"

#include <cstdlib>
#include <new>

#include "exports/exports.h"
#include "live/factory_presets.h"
#include "machine/machine.h"
#include "picture/played_period.h"
#include "player/midi_mapping.h"
#include "web/live_synth.h"

namespace {

const ParameterSpec* Param(int32_t index) {
  const InfoRecord* info = GetInfo();
  const int32_t count = info->globalParamCount + info->trackParamCount;
  return index >= 0 && index < count ? info->params[index] : nullptr;
}

bool IsPreset(int32_t preset) { return preset >= 0 && preset < kFactoryPresetCount; }

// The page's latest picture; 48 KiB, too large for the module's stack.
PlayedPeriod period;

}  // namespace

int32_t vornelle_param_count() { return GetInfo()->globalParamCount; }

const char* vornelle_param_name(int32_t index) {
  const ParameterSpec* p = Param(index);
  return p != nullptr ? p->name : nullptr;
}

int32_t vornelle_param_min(int32_t index) {
  const ParameterSpec* p = Param(index);
  return p != nullptr ? p->minValue : 0;
}

int32_t vornelle_param_max(int32_t index) {
  const ParameterSpec* p = Param(index);
  return p != nullptr ? p->maxValue : 0;
}

int32_t vornelle_param_default(int32_t index) {
  const ParameterSpec* p = Param(index);
  return p != nullptr ? p->defaultValue : 0;
}

int32_t vornelle_controller_byte(int32_t index, int32_t value) {
  const ParameterSpec* p = Param(index);
  return p != nullptr ? ControllerByte(value, *p) : 0;
}

int32_t vornelle_preset_count() { return kFactoryPresetCount; }

const char* vornelle_preset_name(int32_t preset) {
  return IsPreset(preset) ? kFactoryPresets[preset].label : nullptr;
}

int32_t vornelle_preset_value(int32_t preset, int32_t index) {
  if (!IsPreset(preset) || index < 0 || index >= kGlobalParamCount) return 0;
  return kFactoryPresets[preset].values[index];
}

LiveSynth* vornelle_create(int32_t sampleRate) {
  LiveSynth* synth = new (std::nothrow) LiveSynth;
  if (synth == nullptr) return nullptr;
  if (!synth->Create(sampleRate)) {
    delete synth;
    return nullptr;
  }
  return synth;
}

void vornelle_destroy(LiveSynth* synth) {
  if (synth == nullptr) return;
  synth->Destroy();
  delete synth;
}

void vornelle_set_param(LiveSynth* synth, int32_t index, int32_t value) {
  synth->SetParam(index, value);
}

void vornelle_note_on(LiveSynth* synth, int32_t key, int32_t velocity) {
  synth->NoteOn(key, velocity);
}

void vornelle_note_off(LiveSynth* synth, int32_t key) { synth->NoteOff(key); }

void vornelle_controller(LiveSynth* synth, int32_t controller, int32_t value) {
  synth->Controller(controller, value);
}

void vornelle_stop_all(LiveSynth* synth) { synth->StopAll(); }

int32_t vornelle_render(LiveSynth* synth, int32_t frames) { return synth->Render(frames) ? 1 : 0; }

const float* vornelle_output(LiveSynth* synth) { return synth->out; }

int32_t vornelle_max_frames() { return kLiveMaxFrames; }

const char* vornelle_value_text(LiveSynth* synth, int32_t index, int32_t value) {
  return synth->live.ValueText(index, value);
}

const int16_t* vornelle_played_period(int32_t waveform, int32_t strength, int32_t lowpass,
                                      int32_t shape) {
  ComputePlayedPeriod(waveform, strength, lowpass, shape, period);
  return period.played;
}

const float* vornelle_played_levels() { return period.levelDb; }

int32_t vornelle_played_points() { return kPlayedPoints; }

int32_t vornelle_played_harmonics() { return kPlayedHarmonics; }

uint8_t* vornelle_alloc(int32_t bytes) {
  return bytes > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))) : nullptr;
}

void vornelle_free(uint8_t* memory) { std::free(memory); }
