/* The C interface timed on the work the Python benchmark gives the package: a synth rendered in
   blocks into the caller's buffer, and a song pulled from a player into one allocation. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "c_api/vornelle.h"

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* synth RATE FRAMES BLOCK NOTES: seconds to render FRAMES in BLOCKs with NOTES held. */
static int Synth(int rate, long frames, int block, int notes) {
  VornelleSynth* synth = vornelle_synth_open(rate, NULL);
  float* out = malloc(sizeof(float) * (size_t)block);
  if (synth == NULL || out == NULL) return 1;
  for (int k = 0; k < notes; ++k) vornelle_note_on(synth, 40 + 3 * k, 100);
  const double began = Now();
  for (long done = 0; done < frames; done += block) vornelle_render_into(synth, out, block);
  printf("%.6f\n", Now() - began);
  free(out);
  vornelle_destroy(synth);
  return 0;
}

/* song PATH RATE: seconds to open, render and close the song at RATE. */
static int Song(const char* path, int rate) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return 1;
  static uint8_t bytes[1 << 24];
  const int32_t size = (int32_t)fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  VornelleSongSettings settings;
  vornelle_song_settings_init(&settings, sizeof settings);
  settings.rate = rate;
  const double began = Now();
  VornellePlayer* player = vornelle_player_open(bytes, size, &settings, NULL);
  if (player == NULL) return 1;
  const int64_t bound = vornelle_player_bound(player);
  float* out = malloc(sizeof(float) * (size_t)bound);
  const int64_t frames = vornelle_player_read(player, out, bound);
  vornelle_player_close(player);
  printf("%.6f %lld\n", Now() - began, (long long)frames);
  free(out);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "synth") == 0) {
    return Synth(atoi(argv[2]), atol(argv[3]), atoi(argv[4]), atoi(argv[5]));
  }
  if (argc == 4 && strcmp(argv[1], "song") == 0) return Song(argv[2], atoi(argv[3]));
  fprintf(stderr, "usage: c_speed synth RATE FRAMES BLOCK NOTES | song PATH RATE\n");
  return 2;
}
