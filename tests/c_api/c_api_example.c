/* A binding's first steps in plain C: a synth, a note, a render, a refusal and its words.
   The same program is the example in docs/c_api.md; it fails when any step goes wrong. */
#include <math.h>
#include <stdio.h>

#include "c_api/vornelle.h"

int main(void) {
  VornelleSynth* synth = vornelle_create(48000);
  if (synth == NULL) {
    fprintf(stderr, "vornelle: %s\n", vornelle_problem());
    return 1;
  }
  vornelle_set_param(synth, 4, 64); /* Decay */
  vornelle_note_on(synth, 69, 100); /* A4 */

  float peak = 0.0f;
  for (int block = 0; block < 10; ++block) {
    if (vornelle_render(synth, 480) < 0) {
      fprintf(stderr, "vornelle: %s\n", vornelle_problem());
      return 1;
    }
    const float* out = vornelle_output(synth);
    for (int i = 0; i < 480; ++i) {
      const float level = fabsf(out[i] / (float)vornelle_full_scale()); /* -1..1 */
      if (level > peak) peak = level;
    }
  }

  /* Out of range: refused with a code and a reason, and nothing changes. */
  const int32_t refused = vornelle_note_on(synth, 128, 100);
  printf("vornelle %s: peak %.3f; key 128: %d (%s)\n", vornelle_version(), peak, refused,
         vornelle_problem());
  vornelle_destroy(synth);
  return peak > 0.0f && peak <= 1.0f && refused == VORNELLE_ERROR_ARGUMENT ? 0 : 1;
}
