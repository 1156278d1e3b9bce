// The C interface's live synths: the arguments checked, then handed to the live machine.
#include <cstdio>
#include <new>

#include "c_api/checks.h"
#include "c_api/live_synth.h"
#include "c_api/problem.h"
#include "c_api/vornelle.h"
#include "machine/machine.h"
#include "song/song_render.h"

struct VornelleSynth {
  LiveSynth live;
};

namespace {

// Every rate a Web Audio context runs at; the lowest is the songs' own.
constexpr int32_t kMaxLiveRate = 768000;

// A plain number's text: "-2147483648" and its terminator fit.
thread_local char numberText[12];

}  // namespace

VornelleSynth* vornelle_create(int32_t sampleRate) {
  if (sampleRate < kMinSongRate || sampleRate > kMaxLiveRate) {
    return RefuseNull("sample rate %d is outside %d..%d", sampleRate, kMinSongRate, kMaxLiveRate);
  }
  VornelleSynth* synth = new (std::nothrow) VornelleSynth;
  if (synth == nullptr || !synth->live.Create(sampleRate)) {
    delete synth;
    return RefuseNull("the synth could not be created (out of memory)");
  }
  return synth;
}

void vornelle_destroy(VornelleSynth* synth) {
  if (synth == nullptr) return;
  synth->live.Destroy();
  delete synth;
}

int32_t vornelle_set_param(VornelleSynth* synth, int32_t index, int32_t value) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckParamValue(index, value);
  if (checked == VORNELLE_OK) synth->live.SetParam(index, value);
  return checked;
}

int32_t vornelle_note_on(VornelleSynth* synth, int32_t key, int32_t velocity) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckDataByte(key, "key");
  if (checked == VORNELLE_OK) checked = CheckDataByte(velocity, "velocity");
  if (checked == VORNELLE_OK) synth->live.NoteOn(key, velocity);
  return checked;
}

int32_t vornelle_note_off(VornelleSynth* synth, int32_t key) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckDataByte(key, "key");
  if (checked == VORNELLE_OK) synth->live.NoteOff(key);
  return checked;
}

int32_t vornelle_controller(VornelleSynth* synth, int32_t controller, int32_t value) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckDataByte(controller, "controller");
  if (checked == VORNELLE_OK) checked = CheckDataByte(value, "controller value");
  if (checked == VORNELLE_OK) synth->live.Controller(controller, value);
  return checked;
}

int32_t vornelle_stop_all(VornelleSynth* synth) {
  const int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) synth->live.StopAll();
  return checked;
}

int32_t vornelle_max_frames() { return kLiveMaxFrames; }

int32_t vornelle_render(VornelleSynth* synth, int32_t frames) {
  const int32_t checked = CheckHandle(synth, "synth");
  if (checked != VORNELLE_OK) return checked;
  if (frames < 1 || frames > kLiveMaxFrames) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "frames %d is outside 1..%d", frames, kLiveMaxFrames);
  }
  return synth->live.Render(frames) ? 1 : 0;
}

const float* vornelle_output(const VornelleSynth* synth) {
  if (CheckHandle(synth, "synth") != VORNELLE_OK) return nullptr;
  return synth->live.out;
}

const char* vornelle_value_text(VornelleSynth* synth, int32_t index, int32_t value) {
  int32_t checked = CheckHandle(synth, "synth");
  if (checked == VORNELLE_OK) checked = CheckParamValue(index, value);
  if (checked != VORNELLE_OK) return nullptr;
  const char* text = synth->live.machine->ValueText(index, value);
  if (text != nullptr) return text;
  // Where the machine has no text a host shows the plain number: so does the interface.
  std::snprintf(numberText, sizeof numberText, "%d", value);
  return numberText;
}
