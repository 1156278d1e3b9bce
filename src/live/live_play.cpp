// The machine played live through the note player.
#include "live/live_play.h"

#include "dsp/render_constants.h"
#include "exports/exports.h"
#include "machine/machine.h"

// Player writes collect between renders, then cross into the machine's parameter blocks in one
// hand-over, which both the render and stop paths go through.
void StartLivePlay(Machine& machine, HostTiming& timing, NotePlayer& player) {
  machine.timing = &timing;
  // Initialise reads the sample rate through `timing`, so that pointer has to be set first.
  machine.Initialise(0);
  machine.SetTrackCount(kVoices);
  player.Init(GetInfo()->params, kVoices, timing.samplesPerTick);
}

void HandOverWrites(NotePlayer& player, Machine& machine) {
  *machine.globalParams = player.global;
  for (int32_t t = 0; t < kVoices; ++t) machine.trackParams[t] = player.tracks[t];
  machine.ApplyParameters();
  player.BeginTick();
}

int32_t NextRenderFrames(NotePlayer& player, Machine& machine, int32_t left) {
  // Asked before the hand-over, which starts a new tick in the player.
  const bool offsWaiting = player.OffsWaiting();
  HandOverWrites(player, machine);
  // With offs waiting, 100 frames left gives 8 and 5 left gives 5.
  return offsWaiting && left > kChunkFrames ? kChunkFrames : left;
}

void StopLivePlay(NotePlayer& player, Machine& machine) {
  player.ReleaseAll(0);
  HandOverWrites(player, machine);
  machine.StopAll();
}
