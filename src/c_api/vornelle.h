/* The product's one C interface to the machine, for every binding (the web page's module, a
   Python module, another plug-in format): live synths, parameters and their texts, presets,
   songs and song players, the played period and the wavetable.

   Errors. Every call checks its arguments. A function returning int32_t, int64_t or double
   returns a negative VORNELLE_ERROR_* code when it refuses or fails, a function returning a pointer
   returns NULL (the _open constructors also give the code); vornelle_problem() then says why
   in one line of English, vornelle_error_text() what the code means. Calls that succeed leave
   the problem text as it was. Nothing here aborts, throws or writes to stdout or stderr.
   "Codes:" under a function lists every code it can return.

   Threads. Each synth, song, player and period belongs to one thread at a time; calls without
   a handle may come from any thread. The problem text is kept per thread. Only the old
   vornelle_value_text shares a buffer across the process; vornelle_value_text_into and
   vornelle_param_text write into the caller's.

   Real time. vornelle_render_into, vornelle_render, vornelle_midi, vornelle_note_on,
   vornelle_note_off, vornelle_controller, vornelle_stop_all, vornelle_set_param,
   vornelle_value_text_into, vornelle_param_text, vornelle_reset, vornelle_player_read and the
   calls that read a table, a count or a handle's facts neither allocate nor lock when they
   succeed: an audio thread may call them. The constructors and destructors, the song calls
   (vornelle_song_load, vornelle_song_render) and vornelle_player_open allocate.

   Output. A synth's and a song's samples are mono. 1.0 is the machine's full scale, which
   loud chords pass (docs/c_api.md gives the bound): scale or limit before a fixed-point
   output. */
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

/* The version of this header, usable in #if; vornelle_version_number() gives the library's. A
   minor version adds functions, codes and fields at the end of a sized struct and keeps every
   meaning; the soname libvornelle.so.1 changes only when a release breaks that. */
#define VORNELLE_VERSION_MAJOR 1
#define VORNELLE_VERSION_MINOR 2
#define VORNELLE_VERSION_PATCH 0
#define VORNELLE_VERSION_NUMBER \
  (VORNELLE_VERSION_MAJOR * 10000 + VORNELLE_VERSION_MINOR * 100 + VORNELLE_VERSION_PATCH)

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
/* The library's version as VORNELLE_VERSION_NUMBER counts it (10200 for 1.2.0): compare it
   with the header's to see that the library loaded is at least the one built against. */
VORNELLE_API int32_t vornelle_version_number(void);
/* The words of a code (VORNELLE_OK or a VORNELLE_ERROR_*), static and never NULL; an unknown
   code gives "unknown code". */
VORNELLE_API const char* vornelle_error_text(int32_t code);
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
/* The parameter's name in lower case ("waveform"): the renderer's option, the LV2 port symbol
   and the page's song option. NULL for an index outside 0..5. */
VORNELLE_API const char* vornelle_param_symbol(int32_t index);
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
/* The same, with the code in `*error` (VORNELLE_OK on success; `error` may be NULL).
   Codes: VORNELLE_ERROR_ARGUMENT (the rate), VORNELLE_ERROR_MEMORY. */
VORNELLE_API VornelleSynth* vornelle_synth_open(int32_t sample_rate, int32_t* error);
/* The synth back to the state of a fresh one at its rate: no voice sounding, filters at rest,
   no message waiting, every parameter at its default. Codes: VORNELLE_OK,
   VORNELLE_ERROR_ARGUMENT (NULL synth). */
VORNELLE_API int32_t vornelle_reset(VornelleSynth* synth);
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
/* Renders `frames` (0 or more, no upper limit) samples into the caller's `out`, 1.0 = full
   scale (host units / 32768, exact). Waiting messages play at their offsets from its start.
   Returns 1 when any voice sounded, 0 when all were silent. Codes: VORNELLE_ERROR_ARGUMENT
   (NULL synth, negative frames, NULL out with frames above 0). */
VORNELLE_API int32_t vornelle_render_into(VornelleSynth* synth, float* out, int64_t frames);
/* The machine's text for `value` of parameter `index` at this synth's rate ("17.42 ms"; the
   plain number, "40", where the machine has no text of its own). The text is valid until the
   next vornelle_value_text call on any synth; NULL when refused. */
VORNELLE_API const char* vornelle_value_text(VornelleSynth* synth, int32_t index, int32_t value);
/* The same text into the caller's `buffer` of `size` bytes, terminated; shares no buffer, so
   synths on several threads may call it at once. Returns the text's length (without the
   terminator). Codes: VORNELLE_ERROR_ARGUMENT (NULL synth or buffer, size below 1, index or
   value outside its range, or a text that does not fit: the buffer then holds ""). */
VORNELLE_API int32_t vornelle_value_text_into(VornelleSynth* synth, int32_t index, int32_t value,
                                              char* buffer, int32_t size);
/* The same text at `sample_rate` (8000..768000) without a synth, for tables and windows drawn
   before one exists. Codes as vornelle_value_text_into (the rate too). */
VORNELLE_API int32_t vornelle_param_text(int32_t index, int32_t value, int32_t sample_rate,
                                         char* buffer, int32_t size);

/* ---- Songs: a standard MIDI file played through the machine tick by tick, exactly as the
   command-line renderer plays it, with the renderer's ranges for its settings. */

/* The largest file vornelle_song_load reads, in bytes. */
VORNELLE_API int32_t vornelle_song_max_bytes(void);
/* Reads `size` bytes of a MIDI file (copied; the caller keeps its buffer). `channels` has bit
   c - 1 set for each MIDI channel c (1..16) to play, 1..0xFFFF. NULL when refused: the argument,
   a file the reader refuses (VORNELLE_ERROR_SONG's words, e.g. "truncated"), or the heap. */
VORNELLE_API VornelleSong* vornelle_song_load(const uint8_t* bytes, int32_t size, int32_t channels);
/* The same, with the code in `*error` (`error` may be NULL). Codes: VORNELLE_OK,
   VORNELLE_ERROR_ARGUMENT, VORNELLE_ERROR_SONG (the file), VORNELLE_ERROR_MEMORY. */
VORNELLE_API VornelleSong* vornelle_song_open(const uint8_t* bytes, int32_t size, int32_t channels,
                                              int32_t* error);
VORNELLE_API void vornelle_song_free(VornelleSong* song);
/* When the song's last event falls, in seconds; negative (an argument error) for a NULL song. */
VORNELLE_API double vornelle_song_seconds(const VornelleSong* song);

/* Receives each block of rendered samples (host units, `count` of them, valid during the call)
   and `user` as given to vornelle_song_render. Returns 0 to go on; anything else stops the
   render, which then returns VORNELLE_ERROR_STOPPED. */
typedef int32_t (*VornelleSongFrames)(void* user, const float* samples, int32_t count);

/* Plays the song at `rate` (8000..192000) with `ticks_per_beat` (1..32) ticks to a beat at
   `bpm` (16..500), going on after its end for up to `tail_seconds` (0..600) while voices still
   sound. `globals` holds the six parameters' starting values, each in its range. `frames`
   receives the samples in blocks of 1..256 (required; `user` may be NULL). Codes: VORNELLE_OK,
   VORNELLE_ERROR_ARGUMENT, VORNELLE_ERROR_SONG (no note in the machine's range),
   VORNELLE_ERROR_STOPPED, VORNELLE_ERROR_MEMORY. */
VORNELLE_API int32_t vornelle_song_render(VornelleSong* song, int32_t rate, double bpm,
                                          int32_t ticks_per_beat, double tail_seconds,
                                          const uint8_t* globals, VornelleSongFrames frames,
                                          void* user);
/* What the song's latest render counted: tracks used, notes played, notes skipped (outside the
   machine's range C-0..B-9), notes stolen; after a render its frame callback stopped, what was
   played up to the stop. Negative (an argument error) for a NULL song. */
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

/* ---- Song settings: a struct that carries its own size, so that a later version can add
   fields at the end; a caller built with an older header passes its smaller size and gets the
   defaults for the fields it does not know. */
typedef struct VornelleSongSettings {
  uint32_t size;          /* sizeof(VornelleSongSettings) as the caller was built */
  int32_t rate;           /* output samples per second */
  double bpm;             /* host tempo that sets the tick length */
  int32_t ticks_per_beat; /* host ticks to a beat */
  double tail_seconds;    /* most seconds after the song's end while voices sound */
  int32_t channels;       /* bit c-1 set for MIDI channel c; default all but 10 */
  uint8_t globals[6];     /* Waveform..Release at the start */
  double max_seconds;     /* longest song; longer ones are refused when opened */
} VornelleSongSettings;

/* Fills the fields that lie wholly within the first `size` bytes of `settings` with the
   renderer's defaults (those of vornelle-render with no options: 44100 Hz, 125 bpm, 4 ticks to
   a beat, 10 s of tail, all channels but 10, every parameter's default, 14400 s) and sets
   settings->size = size. Codes: VORNELLE_OK, VORNELLE_ERROR_ARGUMENT (NULL, or `size` below
   sizeof(uint32_t) or above this library's sizeof(VornelleSongSettings)). */
VORNELLE_API int32_t vornelle_song_settings_init(VornelleSongSettings* settings, uint32_t size);

/* The range a setting must lie in, both ends allowed, for bindings that check before they
   call: rate 8000..192000, bpm 16..500, ticks per beat 1..32, tail 0..600 s; max_seconds must
   lie above `lowest` (0, itself refused) and be finite. Codes: VORNELLE_OK,
   VORNELLE_ERROR_ARGUMENT (an unknown `what`, or a NULL pointer). */
#define VORNELLE_SETTING_RATE 0
#define VORNELLE_SETTING_BPM 1
#define VORNELLE_SETTING_TICKS_PER_BEAT 2
#define VORNELLE_SETTING_TAIL_SECONDS 3
#define VORNELLE_SETTING_MAX_SECONDS 4
VORNELLE_API int32_t vornelle_song_setting_range(int32_t what, double* lowest, double* highest);

/* ---- Players: a song render the caller pulls samples from, block by block, with the same
   samples and length as vornelle_song_render and the command-line renderer. */
typedef struct VornellePlayer VornellePlayer;

/* Reads the MIDI file's `size` bytes (copied) and prepares its render with `settings` (NULL:
   the defaults of vornelle_song_settings_init). NULL when refused, with the code in `*error`
   (`error` may be NULL). Codes: VORNELLE_OK, VORNELLE_ERROR_ARGUMENT (the bytes, a setting
   outside its range), VORNELLE_ERROR_SONG (a file the reader refuses, no note in the
   machine's range, or a song longer than settings->max_seconds), VORNELLE_ERROR_MEMORY. */
VORNELLE_API VornellePlayer* vornelle_player_open(const uint8_t* bytes, int32_t size,
                                                  const VornelleSongSettings* settings,
                                                  int32_t* error);
/* Frees the player; NULL is allowed and does nothing. */
VORNELLE_API void vornelle_player_close(VornellePlayer* player);
/* The most frames the render can give (the song's length plus the longest tail), known at
   open: a buffer this long holds the whole render. Codes: VORNELLE_ERROR_ARGUMENT (NULL). */
VORNELLE_API int64_t vornelle_player_bound(const VornellePlayer* player);
/* Up to `frames` (0 or more) samples, 1.0 = full scale, into `out`; returns how many were
   written: fewer than asked only at the end, 0 once ended. Codes: VORNELLE_ERROR_ARGUMENT
   (NULL player, negative frames, NULL out with frames above 0). */
VORNELLE_API int64_t vornelle_player_read(VornellePlayer* player, float* out, int64_t frames);
/* Frames given so far: the render's exact length once vornelle_player_read has returned 0.
   Codes: VORNELLE_ERROR_ARGUMENT (NULL). */
VORNELLE_API int64_t vornelle_player_frames(const VornellePlayer* player);
/* When the song's last event falls, in seconds. Codes: VORNELLE_ERROR_ARGUMENT (NULL). */
VORNELLE_API double vornelle_player_seconds(const VornellePlayer* player);
/* What the render counted so far (all of it once ended): tracks used (known at open), notes
   played, skipped (outside C-0..B-9) and stolen, each counted when the host tick it falls in
   begins (up to one tick before it sounds), and, as the reader counted them, what the machine
   does not play (VORNELLE_LEFT_OUT_*'s meanings). Codes: VORNELLE_ERROR_ARGUMENT
   (NULL, or an unknown `what`). */
#define VORNELLE_COUNT_TRACKS 0
#define VORNELLE_COUNT_PLAYED 1
#define VORNELLE_COUNT_SKIPPED 2
#define VORNELLE_COUNT_STOLEN 3
#define VORNELLE_COUNT_LEFT_OUT_NOTES 4
#define VORNELLE_COUNT_PITCH_BENDS 5
#define VORNELLE_COUNT_PROGRAM_CHANGES 6
#define VORNELLE_COUNT_AFTERTOUCH 7
VORNELLE_API double vornelle_player_count(const VornellePlayer* player, int32_t what);

/* ---- The played period: the wave a voice plays at these settings, for pictures. */
/* Sizes of the arrays below. */
VORNELLE_API int32_t vornelle_wavetable_length(void);
VORNELLE_API int32_t vornelle_played_points(void);
VORNELLE_API int32_t vornelle_played_harmonics(void);

/* A period holder (48 KiB, too large for some stacks); NULL when the heap refuses. */
VORNELLE_API VornellePeriod* vornelle_period_create(void);
/* The same, with the code in `*error` (`error` may be NULL). Codes: VORNELLE_OK,
   VORNELLE_ERROR_MEMORY. */
VORNELLE_API VornellePeriod* vornelle_period_open(int32_t* error);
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
   NaN for a NULL meter (an argument error: readings are negative, so no code can say it). */
VORNELLE_API double vornelle_meter_db(const VornelleMeter* meter);
/* Back to the floor, as when opened. */
VORNELLE_API int32_t vornelle_meter_reset(VornelleMeter* meter);
/* Frees the meter; NULL is allowed and does nothing. */
VORNELLE_API void vornelle_meter_close(VornelleMeter* meter);

#ifdef __cplusplus
}
#endif

#endif /* VORNELLE_H */
