// The plain-C interface the web page's module exports: the machine's parameter table, its
// value texts, the factory presets, and live machines to play and render.
#pragma once

#include <cstdint>

#if defined(__wasm__)
#define WEB_EXPORT(name) __attribute__((export_name(name)))
#else
#define WEB_EXPORT(name) __attribute__((visibility("default")))
#endif

struct LiveSynth;

extern "C" {
// The machine's parameter table: index 0..5 are the global parameters in table order.
WEB_EXPORT("vornelle_param_count") int32_t vornelle_param_count();
WEB_EXPORT("vornelle_param_name") const char* vornelle_param_name(int32_t index);
WEB_EXPORT("vornelle_param_min") int32_t vornelle_param_min(int32_t index);
WEB_EXPORT("vornelle_param_max") int32_t vornelle_param_max(int32_t index);
WEB_EXPORT("vornelle_param_default") int32_t vornelle_param_default(int32_t index);
// Controller value 0..127 as parameter `index`'s byte, as the players scale CC 70..75.
WEB_EXPORT("vornelle_controller_byte")
int32_t vornelle_controller_byte(int32_t index, int32_t value);

// The LV2 instrument's factory presets: their names and six values.
WEB_EXPORT("vornelle_preset_count") int32_t vornelle_preset_count();
WEB_EXPORT("vornelle_preset_name") const char* vornelle_preset_name(int32_t preset);
WEB_EXPORT("vornelle_preset_value") int32_t vornelle_preset_value(int32_t preset, int32_t index);

// A live machine at `sampleRate`, or null when the heap refuses.
WEB_EXPORT("vornelle_create") LiveSynth* vornelle_create(int32_t sampleRate);
WEB_EXPORT("vornelle_destroy") void vornelle_destroy(LiveSynth* synth);
WEB_EXPORT("vornelle_set_param")
void vornelle_set_param(LiveSynth* synth, int32_t index, int32_t value);
WEB_EXPORT("vornelle_note_on")
void vornelle_note_on(LiveSynth* synth, int32_t key, int32_t velocity);
WEB_EXPORT("vornelle_note_off") void vornelle_note_off(LiveSynth* synth, int32_t key);
WEB_EXPORT("vornelle_controller")
void vornelle_controller(LiveSynth* synth, int32_t controller, int32_t value);
WEB_EXPORT("vornelle_stop_all") void vornelle_stop_all(LiveSynth* synth);
// Renders `frames` (1..vornelle_max_frames()) into the buffer vornelle_output names; returns 1
// when any voice sounded.
WEB_EXPORT("vornelle_render") int32_t vornelle_render(LiveSynth* synth, int32_t frames);
WEB_EXPORT("vornelle_output") const float* vornelle_output(LiveSynth* synth);
WEB_EXPORT("vornelle_max_frames") int32_t vornelle_max_frames();
// The machine's text for `value` of parameter `index` at this machine's sample rate, or null
// where the machine shows the plain number. Valid until the next call.
WEB_EXPORT("vornelle_value_text")
const char* vornelle_value_text(LiveSynth* synth, int32_t index, int32_t value);

// The period a voice plays at these settings and its harmonics (picture/played_period.h):
// returns the played period, vornelle_played_points() host-unit samples; the levels of
// harmonics 0..vornelle_played_harmonics() in dB relative to the strongest follow from
// vornelle_played_levels(). Both are valid until the next call.
WEB_EXPORT("vornelle_played_period")
const int16_t* vornelle_played_period(int32_t waveform, int32_t strength, int32_t lowpass,
                                      int32_t shape);
WEB_EXPORT("vornelle_played_levels") const float* vornelle_played_levels();
WEB_EXPORT("vornelle_played_points") int32_t vornelle_played_points();
WEB_EXPORT("vornelle_played_harmonics") int32_t vornelle_played_harmonics();

// Songs, in the WebAssembly build: a MIDI file read by the renderer's own reader and played
// through its tick loop, so the page renders what vornelle-render renders. vornelle_song_load
// keeps one song (channels: bit c - 1 for each MIDI channel c to play) and returns 0, or 1
// with vornelle_song_problem() saying why. vornelle_song_render then hands every block of
// host-unit samples to the page's vornelle_song_frames and returns 0, or 1 with a problem.
WEB_EXPORT("vornelle_song_load")
int32_t vornelle_song_load(const uint8_t* bytes, int32_t size, int32_t channels);
// The largest file vornelle_song_load reads, in bytes.
WEB_EXPORT("vornelle_song_max_bytes") int32_t vornelle_song_max_bytes();
WEB_EXPORT("vornelle_song_seconds") double vornelle_song_seconds();
WEB_EXPORT("vornelle_song_render")
int32_t vornelle_song_render(int32_t rate, double bpm, int32_t ticksPerBeat, double tailSeconds,
                             const uint8_t* globals);
WEB_EXPORT("vornelle_song_problem") const char* vornelle_song_problem();
// What the last render counted: notes played, skipped (outside the machine's range), stolen.
WEB_EXPORT("vornelle_song_tracks") int32_t vornelle_song_tracks();
WEB_EXPORT("vornelle_song_played") double vornelle_song_played();
WEB_EXPORT("vornelle_song_skipped") double vornelle_song_skipped();
WEB_EXPORT("vornelle_song_stolen") double vornelle_song_stolen();

// Memory the page fills (a MIDI file's bytes) and hands back.
WEB_EXPORT("vornelle_alloc") uint8_t* vornelle_alloc(int32_t bytes);
WEB_EXPORT("vornelle_free") void vornelle_free(uint8_t* memory);
}
