// The machine played live through the note player: the steps the LV2 plug-in and the web page
// share (start, hand over the player's writes, split a render, stop). No allocation.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "player/note_player.h"

class Machine;

// A fresh machine driven from `timing` (the caller fills it): initialised at its sample rate,
// all 16 tracks in use, and the player on all of them with the tick length `samplesPerTick`.
void StartLivePlay(Machine& machine, HostTiming& timing, NotePlayer& player);

// The player's writes into the machine's blocks and ApplyParameters; then a new tick for the
// next writes.
void HandOverWrites(NotePlayer& player, Machine& machine);

// Hands the writes over before a render and says how many of the `left` frames that render may
// take: a note that ended in the stretch it started in gets its note off one 8-frame chunk
// later, so it sounds for that chunk.
int32_t NextRenderFrames(NotePlayer& player, Machine& machine, int32_t left);

// Every held note ends; the writes gathered so far reach the machine first, so StopAll's note
// offs replace the notes among them.
void StopLivePlay(NotePlayer& player, Machine& machine);
