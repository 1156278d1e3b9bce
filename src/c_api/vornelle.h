/* The product's one C interface to the machine, for every binding (the web page's module, a
   Python module, another plug-in format): live synths, parameters and their texts, presets,
   songs, the played period and the wavetable.

   Errors. Every call checks its arguments. A function returning int32_t returns a negative
   VORNELLE_ERROR_* code when it refuses or fails, a function returning a pointer returns NULL;
   vornelle_problem() then says why in one line of English. Calls that succeed leave the problem
   text as it was. Nothing here aborts, throws or writes to stdout or stderr.

   Threads. Each synth, song and period belongs to one thread at a time. The problem text is
   kept per thread. The value texts share one buffer across the process (see
   vornelle_value_text). */
#ifndef VORNELLE_H
#define VORNELLE_H

#include <stdint.h>

/* VORNELLE_STATIC: linked into the caller's program (no library to import from). */
#if defined(__EMSCRIPTEN__)
/* Kept and exported by the WebAssembly module. */
#define VORNELLE_API __attribute__((used, visibility("default")))
#elif defined(VORNELLE_STATIC)
#define VORNELLE_API
#elif defined(_WIN32)
#if defined(VORNELLE_BUILDING)
#define VORNELLE_API __declspec(dllexport)
#else
#define VORNELLE_API __declspec(dllimport)
#endif
#else
#define VORNELLE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes. */
#define VORNELLE_OK 0
#define VORNELLE_ERROR_ARGUMENT (-1) /* an argument outside its documented range */
#define VORNELLE_ERROR_MEMORY (-2)   /* the heap refused */
#define VORNELLE_ERROR_SONG (-3)     /* the MIDI file cannot be read or played */
#define VORNELLE_ERROR_STOPPED (-4)  /* the song's frame callback asked to stop */
#define VORNELLE_ERROR_FULL (-5)     /* a synth holds all the messages one render takes */

typedef struct VornelleSynth VornelleSynth;
typedef struct VornelleSong VornelleSong;
typedef struct VornellePeriod VornellePeriod;

/* The interface's version, "MAJOR.MINOR.PATCH", the same as the product's. */
VORNELLE_API const char* vornelle_version(void);
/* Why the latest refused or failed call on this thread refused; "" when none has. */
VORNELLE_API const char* vornelle_problem(void);
/* The machine's samples are in host units: this many at full scale (divide to get -1..1). */
VORNELLE_API int32_t vornelle_full_scale(void);

/* ---- Parameters: index 0..vornelle_param_count()-1 are the global parameters in the
   machine's order (Waveform, Strength, Lowpass, Shape, Decay, Release). */
VORNELLE_API int32_t vornelle_param_count(void);
VORNELLE_API const char* vornelle_param_name(int32_t index);
/* What parameter `index` does, a sentence in a user's words (the text front ends show on
   hover and in port comments). */
VORNELLE_API const char* vornelle_param_description(int32_t index);
/* The range and default of parameter `index`; all are 0 or more. */
VORNELLE_API int32_t vornelle_param_min(int32_t index);
VORNELLE_API int32_t vornelle_param_max(int32_t index);
VORNELLE_API int32_t vornelle_param_default(int32_t index);
/* A MIDI controller value 0..127 as parameter `index`'s value, as controllers 70..75 move the
   six parameters: 0 gives the minimum, 127 the maximum. */
VORNELLE_API int32_t vornelle_controller_byte(int32_t index, int32_t value);

/* The parameter a raw MIDI message (status 0x80..0xFF, first data byte 0..127) sets: 0..5
   for controllers 70..75 on any channel, vornelle_param_count() for any other message. Lets a
   front end show a controller's move on its own controls (with vornelle_controller_byte). */
VORNELLE_API int32_t vornelle_midi_param(int32_t status, int32_t data1);

/* ---- Factory presets: a name and a value for each parameter. */
VORNELLE_API int32_t vornelle_preset_count(void);
VORNELLE_API const char* vornelle_preset_name(int32_t preset);
VORNELLE_API int32_t vornelle_preset_value(int32_t preset, int32_t index);

/* ---- Live synths: the machine with its 16 voices played as MIDI messages arrive. A note,
   controller or parameter sent between two renders takes effect at the start of the next one
   (vornelle_midi: at its own frame in it). Each synth keeps its own tuning, so synths at
   different rates play side by side in one process. */

/* A synth at `sample_rate` output samples per second (8000..768000, every rate a Web Audio
   context runs at) with every parameter at its default; NULL when refused or out of memory. */
VORNELLE_API VornelleSynth* vornelle_create(int32_t sample_rate);
/* Frees the synth; NULL is allowed and does nothing. */
VORNELLE_API void vornelle_destroy(VornelleSynth* synth);
/* Parameter `index` (0..5) to `value` (its min..max). */
VORNELLE_API int32_t vornelle_set_param(VornelleSynth* synth, int32_t index, int32_t value);
/* A raw MIDI message: status 0x80..0xFF and data bytes 0..127 (0 where the message has fewer),
   taken `offset` frames (0..vornelle_max_frames()-1) into the next render. Note off, note on
   and controllers play on the status byte's channel; other kinds and system messages are
   taken and ignored. Messages come in time order: one before the previous one's frame is
   taken at that frame, one past the render's end at its end. VORNELLE_ERROR_FULL once 512
   messages wait: render up to this message's frame and give it again at offset 0. */
VORNELLE_API int32_t vornelle_midi(VornelleSynth* synth, int32_t status, int32_t data1,
                                   int32_t data2, int32_t offset);
/* The same at offset 0 on the first MIDI channel: key 0..127 with velocity 0..127 (0 is a note
   off). */
VORNELLE_API int32_t vornelle_note_on(VornelleSynth* synth, int32_t key, int32_t velocity);
VORNELLE_API int32_t vornelle_note_off(VornelleSynth* synth, int32_t key);
/* Controller 0..127 with value 0..127 on the first MIDI channel, at offset 0: the sustain
   pedal (64), volume and expression (7, 11) for later notes, all sound off and all notes off
   (120, 123), reset all controllers (121), and 70..75 onto the six parameters. Others are
   taken and ignored. */
VORNELLE_API int32_t vornelle_controller(VornelleSynth* synth, int32_t controller, int32_t value);
/* Every note ends with its release, as a host's stop button does. */
VORNELLE_API int32_t vornelle_stop_all(VornelleSynth* synth);
/* The largest `frames` one vornelle_render takes. */
VORNELLE_API int32_t vornelle_max_frames(void);
/* Renders `frames` (1..vornelle_max_frames()) samples into the synth's output buffer; returns
   1 when any voice sounded, 0 when all were silent. */
VORNELLE_API int32_t vornelle_render(VornelleSynth* synth, int32_t frames);
/* The synth's output buffer, vornelle_max_frames() samples in host units; it stays at the same
   address for the synth's life. */
VORNELLE_API const float* vornelle_output(const VornelleSynth* synth);
/* The machine's text for `value` of parameter `index` at this synth's rate ("17.42 ms"; the
   plain number, "40", where the machine has no text of its own). The text is valid until the
   next vornelle_value_text call on any synth. */
VORNELLE_API const char* vornelle_value_text(VornelleSynth* synth, int32_t index, int32_t value);

/* ---- Songs: a standard MIDI file played through the machine tick by tick, exactly as the
   command-line renderer plays it, with the renderer's ranges for its settings. */

/* The largest file vornelle_song_load reads, in bytes. */
VORNELLE_API int32_t vornelle_song_max_bytes(void);
/* Reads `size` bytes of a MIDI file (copied; the caller keeps its buffer). `channels` has bit
   c - 1 set for each MIDI channel c (1..16) to play, 1..0xFFFF. NULL when refused: the argument,
   a file the reader refuses (VORNELLE_ERROR_SONG's words, e.g. "truncated"), or the heap. */
VORNELLE_API VornelleSong* vornelle_song_load(const uint8_t* bytes, int32_t size, int32_t channels);
VORNELLE_API void vornelle_song_free(VornelleSong* song);
/* When the song's last event falls, in seconds; negative (an argument error) for a NULL song. */
VORNELLE_API double vornelle_song_seconds(const VornelleSong* song);

/* Receives each block of rendered samples (host units, `count` of them, valid during the call)
   and `user` as given to vornelle_song_render. Returns 0 to go on; anything else stops the
   render, which then returns VORNELLE_ERROR_STOPPED. */
typedef int32_t (*VornelleSongFrames)(void* user, const float* samples, int32_t count);

/* Plays the song at `rate` (8000..192000) with `ticks_per_beat` (1..32) ticks to a beat at
   `bpm` (16..500), going on after its end for up to `tail_seconds` (0..600) while voices still
   sound. `globals` holds the six parameters'
   starting values, each in its range. `frames` receives the samples (required; `user` may be
   NULL). Returns VORNELLE_OK, or a code with its problem. */
VORNELLE_API int32_t vornelle_song_render(VornelleSong* song, int32_t rate, double bpm,
                                          int32_t ticks_per_beat, double tail_seconds,
                                          const uint8_t* globals, VornelleSongFrames frames,
                                          void* user);
/* What the song's latest render counted: tracks used, notes played, notes skipped (outside the
   machine's range C-0..B-9), notes stolen. Negative (an argument error) for a NULL song. */
VORNELLE_API int32_t vornelle_song_tracks(const VornelleSong* song);
VORNELLE_API double vornelle_song_played(const VornelleSong* song);
VORNELLE_API double vornelle_song_skipped(const VornelleSong* song);
VORNELLE_API double vornelle_song_stolen(const VornelleSong* song);
/* What the file holds and the machine does not play, as the reader counted it: note-ons on the
   channels not chosen, and on the chosen ones pitch bends, program changes and aftertouch (key
   and channel pressure) messages. Negative (an argument error) for a NULL song or an unknown
   `what`. */
#define VORNELLE_LEFT_OUT_NOTES 0
#define VORNELLE_LEFT_OUT_PITCH_BENDS 1
#define VORNELLE_LEFT_OUT_PROGRAM_CHANGES 2
#define VORNELLE_LEFT_OUT_AFTERTOUCH 3
VORNELLE_API double vornelle_song_left_out(const VornelleSong* song, int32_t what);

/* ---- The played period: the wave a voice plays at these settings, for pictures. */
/* Sizes of the arrays below. */
VORNELLE_API int32_t vornelle_wavetable_length(void);
VORNELLE_API int32_t vornelle_played_points(void);
VORNELLE_API int32_t vornelle_played_harmonics(void);

/* A period holder (48 KiB, too large for some stacks); NULL when the heap refuses. */
VORNELLE_API VornellePeriod* vornelle_period_create(void);
VORNELLE_API void vornelle_period_destroy(VornellePeriod* period);
/* Computes the period for Waveform, Strength, Lowpass and Shape, each in its parameter's
   range. */
VORNELLE_API int32_t vornelle_period_compute(VornellePeriod* period, int32_t waveform,
                                             int32_t strength, int32_t lowpass, int32_t shape);
/* The latest computation's results, valid until the next one: the wavetable the machine builds
   (vornelle_wavetable_length() host-unit samples), the played period (vornelle_played_points()
   host-unit samples) and the levels of harmonics 0..vornelle_played_harmonics() in dB relative
   to the strongest. */
VORNELLE_API const int16_t* vornelle_period_wavetable(const VornellePeriod* period);
VORNELLE_API const int16_t* vornelle_period_played(const VornellePeriod* period);
VORNELLE_API const float* vornelle_period_levels(const VornellePeriod* period);

/* ---- Levels: the output's volume in dB and a peak meter, the rules the LV2 instrument's
   Volume and level ports follow, for a page's own volume control and meter. */

/* The Volume control's range and default in dB (-60, +6 and 0): -60 dB is a thousandth of the
   level, not silence. */
VORNELLE_API double vornelle_volume_lowest_db(void);
VORNELLE_API double vornelle_volume_highest_db(void);
VORNELLE_API double vornelle_volume_default_db(void);
/* The gain for `db` decibels, 10^(db/20): exactly 1 at 0 dB, 2 at about +6.02 dB. Any finite
   dB is taken (no range is applied here); NaN gives NaN. Allocates nothing. */
VORNELLE_API double vornelle_gain_from_db(double db);

typedef struct VornelleMeter VornelleMeter;
/* The lowest reading a meter gives, in dBFS (-90): silence reads this, never minus infinity. */
VORNELLE_API double vornelle_meter_floor_db(void);
/* A peak meter for samples at `sample_rate` (8000..768000), reading the floor. A peak is held
   for 300 ms, so a display that reads the meter 30 times a second misses no clip, and then falls
   60 dB a second. Allocates the meter; NULL when refused (the rate) or out of memory, with the
   code in `*error` where `error` is not NULL (VORNELLE_OK on success). */
VORNELLE_API VornelleMeter* vornelle_meter_open(int32_t sample_rate, int32_t* error);
/* Measures `count` (0 or more) samples in a row, 1.0 at full scale; `samples` may be NULL only
   when `count` is 0. Returns VORNELLE_OK. Allocates nothing; call from one thread at a time. */
VORNELLE_API int32_t vornelle_meter_process(VornelleMeter* meter, const float* samples,
                                            int32_t count);
/* The peak as it stands in dBFS (0 at full scale, above 0 past it), never below the floor;
   NaN (an argument error) for a NULL meter. */
VORNELLE_API double vornelle_meter_db(const VornelleMeter* meter);
/* Back to the floor, as when opened. */
VORNELLE_API int32_t vornelle_meter_reset(VornelleMeter* meter);
/* Frees the meter; NULL is allowed and does nothing. */
VORNELLE_API void vornelle_meter_close(VornelleMeter* meter);

#ifdef __cplusplus
}
#endif

#endif /* VORNELLE_H */
