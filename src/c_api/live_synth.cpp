// The machine played live, for the C interface.
#include "c_api/live_synth.h"

#include "exports/exports.h"
#include "live/live_play.h"
#include "machine/machine.h"

// After a false return `machine` is null, and Destroy must not be called because it uses the
// pointer.
bool LiveSynth::Create(int32_t sampleRate) {
  machine = static_cast<Machine*>(CreateMachine());
  if (machine == nullptr) return false;
  timing = HostTiming{0, 0, sampleRate, kLiveSamplesPerTick};
  // The player must be started before the defaults are set, since SetParam writes into it.
  StartLivePlay(*machine, timing, player);
  // The machine holds no wave until its parameters arrive: the defaults go with the first render.
  for (int32_t i = 0; i < kGlobalParamCount; ++i) SetParam(i, GetInfo()->params[i]->defaultValue);
  return true;
}

void LiveSynth::Destroy() {
  machine->Destroy(kDestroyFree);
  machine = nullptr;
}

void LiveSynth::SetParam(int32_t index, int32_t value) {
  // A wrong index is ignored without a report.
  if (index < 0 || index >= kGlobalParamCount) return;
  const ParameterSpec& param = *GetInfo()->params[index];
  // Clamping comes before the narrowing to a byte, where 300 would otherwise wrap to 44.
  const int32_t v =
      value < param.minValue ? param.minValue : (value > param.maxValue ? param.maxValue : value);
  player.SetGlobal(index, static_cast<uint8_t>(v));
}

void LiveSynth::NoteOn(int32_t key, int32_t velocity) { player.NoteOn(0, key, velocity, 0); }

void LiveSynth::NoteOff(int32_t key) { player.NoteOff(0, key, 0); }

void LiveSynth::Controller(int32_t controller, int32_t value) {
  player.ControlChange(0, controller, value, 0);
}

void LiveSynth::StopAll() { StopLivePlay(player, *machine); }

bool LiveSynth::Render(int32_t frames) {
  // Nothing is written for fewer than one frame, and a request for 5000 writes 4096.
  if (frames < 1) return false;
  if (frames > kLiveMaxFrames) frames = kLiveMaxFrames;
  bool sounding = false;
  for (int32_t done = 0; done < frames;) {
    const int32_t n = NextRenderFrames(player, *machine, frames - done);
    // Render stands left of the || so that it runs for every piece. The other way round, pieces
    // after the first sounding one would be skipped.
    sounding = machine->Render(out + done, n, 0) || sounding;
    done += n;
  }
  return sounding;
}
