/* A binding's first steps in plain C: the version, a live synth rendered into a buffer of
   its own, a value text, a song pulled from a player, and a refusal with its words. It exits 1
   when any step goes wrong. Build: cc example.c $(pkg-config --cflags --libs vornelle) */
#include <stdio.h>
#include <stdlib.h>
#include <vornelle.h>

/* One note, A3 for a beat at 96 pulses a beat, as a standard MIDI file. */
static const uint8_t kSong[] = {'M', 'T', 'h', 'd',  0,   0,   0, 6,    0,    0,  0, 1,
                                0,   96,  'M', 'T',  'r', 'k', 0, 0,    0,    12, 0, 0x90,
                                57,  100, 96,  0x80, 57,  0,   0, 0xFF, 0x2F, 0};

static float Peak(const float* samples, int64_t count) {
  float peak = 0.0f;
  for (int64_t i = 0; i < count; ++i) {
    const float size = samples[i] < 0.0f ? -samples[i] : samples[i];
    if (size > peak) peak = size;
  }
  return peak;
}

int main(void) {
  /* The library loaded must be at least the one this program was built against. */
  if (vornelle_version_number() < VORNELLE_VERSION_NUMBER) {
    fprintf(stderr, "vornelle %s is older than this program\n", vornelle_version());
    return 1;
  }

  int32_t error = VORNELLE_OK;
  VornelleSynth* synth = vornelle_synth_open(48000, &error);
  if (synth == NULL) {
    fprintf(stderr, "vornelle: %s (%s)\n", vornelle_error_text(error), vornelle_problem());
    return 1;
  }
  vornelle_set_param(synth, 4, 64); /* Decay */
  vornelle_note_on(synth, 69, 100); /* A4 */
  float* live = malloc(sizeof(float) * 48000);
  char decay[32];
  if (live == NULL || vornelle_render_into(synth, live, 48000) != 1 ||
      vornelle_value_text_into(synth, 4, 64, decay, sizeof decay) < 0) {
    fprintf(stderr, "vornelle: %s\n", vornelle_problem());
    return 1;
  }
  printf("vornelle %s: a second of A4 peaks at %.3f of full scale; Decay 64 is %s\n",
         vornelle_version(), Peak(live, 48000), decay);

  /* A song at 22050 Hz with the renderer's other defaults, pulled 1000 frames at a time. */
  VornelleSongSettings settings;
  vornelle_song_settings_init(&settings, sizeof settings);
  settings.rate = 22050;
  VornellePlayer* player = vornelle_player_open(kSong, sizeof kSong, &settings, &error);
  if (player == NULL) {
    fprintf(stderr, "vornelle: %s (%s)\n", vornelle_error_text(error), vornelle_problem());
    return 1;
  }
  /* The bound holds the whole render; a read never writes past what is left of it. */
  float* song = malloc(sizeof(float) * (size_t)vornelle_player_bound(player));
  int64_t frames = 0;
  int64_t got = 0;
  while (song != NULL && (got = vornelle_player_read(player, song + frames, 1000)) > 0) {
    frames += got;
  }
  printf("the song: %lld frames, %g note played, peak %.3f\n", (long long)frames,
         vornelle_player_count(player, VORNELLE_COUNT_PLAYED), Peak(song, frames));

  /* Out of range: refused with a code and a reason, and nothing changes. */
  const int32_t refused = vornelle_note_on(synth, 128, 100);
  printf("key 128: %s (%s)\n", vornelle_error_text(refused), vornelle_problem());

  const int ok = song != NULL && frames == vornelle_player_frames(player) &&
                 Peak(song, frames) > 0 && refused == VORNELLE_ERROR_ARGUMENT;
  vornelle_player_close(player);
  vornelle_destroy(synth);
  free(song);
  free(live);
  return ok ? 0 : 1;
}
