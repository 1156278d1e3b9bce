// The engine driven directly, the way the plug-in promises to drive it.
#include "reference_driver.h"

#include <algorithm>

#include "control_value.h"
#include "exports/exports.h"
#include "machine/machine.h"
#include "machine/param_table.h"
#include "player/note_player.h"

namespace {

constexpr int32_t kTracks = 16;
constexpr float kScale = 1.0f / 32768.0f;
constexpr int32_t kTickLength = 0;  // every Delay becomes a countdown of 0

// Note on, note off, all sound off and all notes off, with valid data bytes: the messages that
// play, and the only ones at which the render is split.
bool Plays(const MidiEvent& e) {
  if ((e.data1 | e.data2) & 0x80) return false;
  const int32_t kind = e.status & 0xF0;
  return kind == 0x90 || kind == 0x80 || (kind == 0xB0 && (e.data1 == 120 || e.data1 == 123));
}

struct Driver {
  Machine* machine;
  HostTiming timing;
  NotePlayer player;
  std::vector<float> out;
  int64_t rendered = 0;  // frames written to `out`

  // The tick's writes reach the machine; a new tick begins.
  void Apply() {
    *machine->globalParams = player.global;
    for (int32_t t = 0; t < kTracks; ++t) machine->trackParams[t] = player.tracks[t];
    machine->ApplyParameters();
    player.BeginTick();
  }

  // Renders up to absolute frame `end`. A note off that waits for the next tick gets it one
  // render chunk later.
  void RenderTo(int64_t end) {
    while (rendered < end) {
      const bool waiting = player.OffsWaiting();
      Apply();
      const int64_t stop = waiting ? std::min<int64_t>(end, rendered + kChunkFrames) : end;
      const size_t from = out.size();
      out.resize(from + static_cast<size_t>(stop - rendered));
      machine->Render(out.data() + from, static_cast<int32_t>(stop - rendered), 0);
      for (size_t i = from; i < out.size(); ++i) out[i] *= kScale;
      rendered = stop;
    }
  }

  void Midi(const MidiEvent& e) {
    const int32_t channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x90:
        player.NoteOn(channel, e.data1, e.data2, 0);
        break;
      case 0x80:
        player.NoteOff(channel, e.data1, 0);
        break;
      default:
        player.ReleaseAll(0);
        Apply();
        machine->StopAll();
        break;
    }
  }
};

}  // namespace

std::vector<float> ReferencePlay(const Script& script, uint32_t block, int32_t rate) {
  Driver d;
  d.machine = static_cast<Machine*>(CreateMachine());
  d.timing = HostTiming{0, 0, rate, kTickLength};
  d.machine->timing = &d.timing;
  d.machine->Initialise(0);
  d.machine->SetTrackCount(kTracks);
  d.player.Init(GetInfo()->params, kTracks, kTickLength);
  d.out.reserve(static_cast<size_t>(script.frames));

  float controls[kGlobalParamCount];
  int32_t sent[kGlobalParamCount];
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    controls[i] = static_cast<float>(kParamSpecs[i].defaultValue);
    sent[i] = -1;
  }
  size_t nextEvent = 0;
  size_t nextControl = 0;
  for (int64_t start = 0; start < script.frames; start += block) {
    const int64_t end = std::min<int64_t>(start + block, script.frames);
    for (; nextControl < script.controls.size() && script.controls[nextControl].frame <= start;
         ++nextControl) {
      controls[script.controls[nextControl].port] = script.controls[nextControl].value;
    }
    // Only a control whose rounded, clamped value moved is written.
    for (int32_t i = 0; i < kGlobalParamCount; ++i) {
      const int32_t v = ControlValue(controls[i], kParamSpecs[i],
                                     sent[i] < 0 ? kParamSpecs[i].defaultValue : sent[i]);
      if (v == sent[i]) continue;
      d.player.SetGlobal(i, static_cast<uint8_t>(v));
      sent[i] = v;
    }
    for (; nextEvent < script.events.size() && script.events[nextEvent].frame < end; ++nextEvent) {
      const MidiEvent& e = script.events[nextEvent];
      if (!Plays(e)) continue;
      d.RenderTo(e.frame);
      d.Midi(e);
    }
    d.RenderTo(end);
  }
  d.machine->Destroy(kDestroyFree);
  return d.out;
}
