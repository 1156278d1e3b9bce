// What only the web page's module adds to the C interface (c_api/vornelle.h): memory the page
// fills and hands back, and songs whose samples go to the page's own import.
#pragma once

#include <cstdint>

#include "c_api/vornelle.h"

extern "C" {
// Memory of `bytes` (1 or more) the page fills, e.g. with a MIDI file's bytes; NULL when refused.
VORNELLE_API uint8_t* vornelle_alloc(int32_t bytes);
VORNELLE_API void vornelle_free(uint8_t* memory);

// vornelle_song_load, refusing a song longer than the page can hold as floats.
VORNELLE_API VornelleSong* vornelle_web_song_load(const uint8_t* bytes, int32_t size,
                                                  int32_t channels);
// The longest song (its last event) or list of timed events the page renders, in seconds.
VORNELLE_API double vornelle_web_max_seconds(void);
// The MIDI channels a song plays, written as the renderer's --channels takes them ("1-9,11-16"),
// as vornelle_song_load's mask; NULL gives the renderer's default (every channel but 10).
// VORNELLE_ERROR_ARGUMENT, with the renderer's words, for a text it refuses.
VORNELLE_API int32_t vornelle_web_channels(const char* text);
// vornelle_song_render, every block of host-unit samples handed to the page's import
// env.vornelle_song_frames(samples, count).
VORNELLE_API int32_t vornelle_web_song_render(VornelleSong* song, int32_t rate, double bpm,
                                              int32_t ticksPerBeat, double tailSeconds,
                                              const uint8_t* globals);
}
