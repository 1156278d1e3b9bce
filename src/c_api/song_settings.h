// The song settings of the C interface: their defaults (the renderer's), their checks against
// the ranges every front end shares, and the render a song gets from them.
#pragma once

#include <cstdint>

#include "c_api/vornelle.h"
#include "host/machine_base.h"
#include "song/song.h"
#include "song/song_render.h"

// Every field of `settings` at its default, size included.
void DefaultSongSettings(VornelleSongSettings& settings);
// `given` (NULL: the defaults) as this library's whole struct: the fields past given->size at
// their defaults. Refused when the size is not one a caller can have, or a field lies outside
// its range.
int32_t TakeSongSettings(const VornelleSongSettings* given, VornelleSongSettings& settings);
// Rate, tempo, ticks, tail and the starting values in their ranges (not channels or length).
int32_t CheckRenderSettings(const VornelleSongSettings& settings);
// A MIDI file's `size` bytes at `bytes`: 0..kMaxSongBytes, NULL only when empty.
int32_t CheckSongBytes(const uint8_t* bytes, int32_t size);
// The channel bits 1..0xFFFF.
int32_t CheckChannels(int32_t channels);

// The tick loop's settings and the tracks it needs; VORNELLE_ERROR_SONG when no note of the
// song lies in the machine's range. May throw std::bad_alloc.
int32_t PlanRender(const Song& song, const VornelleSongSettings& settings, RenderSettings& render,
                   int32_t& tracks);
// A machine for one song: its own tuning, so songs at several rates render side by side.
// NULL when the heap refuses.
MachineBase* CreateSongMachine();

// What the reader counted and the machine does not play: `what` one of VORNELLE_LEFT_OUT_*,
// else refused.
double SongLeftOut(const Song& song, int32_t what);
