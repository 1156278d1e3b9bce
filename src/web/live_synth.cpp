// The machine played live, for the web page.
#include "web/live_synth.h"

#include "dsp/render_constants.h"
#include "exports/exports.h"
#include "machine/machine.h"

bool LiveSynth::Create(int32_t sampleRate) {
  machine = static_cast<Machine*>(CreateMachine());
  if (machine == nullptr) return false;
  timing = HostTiming{0, 0, sampleRate, kLiveSamplesPerTick};
  machine->timing = &timing;
  machine->Initialise(0);
  machine->SetTrackCount(kVoices);
  player.Init(GetInfo()->params, kVoices, kLiveSamplesPerTick);
  // The machine holds no wave until its parameters arrive: the defaults go with the first render.
  for (int32_t i = 0; i < kGlobalParamCount; ++i) SetParam(i, GetInfo()->params[i]->defaultValue);
  return true;
}

void LiveSynth::Destroy() {
  machine->Destroy(kDestroyFree);
  machine = nullptr;
}

void LiveSynth::SetParam(int32_t index, int32_t value) {
  if (index < 0 || index >= kGlobalParamCount) return;
  const ParameterSpec& param = *GetInfo()->params[index];
  const int32_t v =
      value < param.minValue ? param.minValue : (value > param.maxValue ? param.maxValue : value);
  player.SetGlobal(index, static_cast<uint8_t>(v));
}

void LiveSynth::NoteOn(int32_t key, int32_t velocity) { player.NoteOn(0, key, velocity, 0); }

void LiveSynth::NoteOff(int32_t key) { player.NoteOff(0, key, 0); }

void LiveSynth::Controller(int32_t controller, int32_t value) {
  player.ControlChange(0, controller, value, 0);
}

// The writes gathered so far reach the machine first, so the note offs replace the notes
// among them.
void LiveSynth::StopAll() {
  player.ReleaseAll(0);
  Flush();
  machine->StopAll();
}

bool LiveSynth::Render(int32_t frames) {
  if (frames < 1) return false;
  if (frames > kLiveMaxFrames) frames = kLiveMaxFrames;
  bool sounding = false;
  for (int32_t done = 0; done < frames;) {
    // A note that ended in the stretch it started in gets its note off one 8-frame chunk
    // later, so it sounds for that chunk.
    const bool offsWaiting = player.OffsWaiting();
    Flush();
    int32_t n = frames - done;
    if (offsWaiting && n > kChunkFrames) n = kChunkFrames;
    sounding = machine->Render(out + done, n, 0) || sounding;
    done += n;
  }
  return sounding;
}

// The player's writes into the machine's blocks, applied; then a fresh set for the next ones.
void LiveSynth::Flush() {
  *machine->globalParams = player.global;
  for (int32_t t = 0; t < kVoices; ++t) machine->trackParams[t] = player.tracks[t];
  machine->ApplyParameters();
  player.BeginTick();
}
