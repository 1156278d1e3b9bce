/* Holds the Windows DLL's render of the fixed scenario against the Linux library's: texts and
   Render results must be identical, samples equal within the tolerance the math libraries leave. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Largest difference allowed, in host units (one voice at full level swings +-16384). The two
   builds share every line of the engine and differ only in the C library beneath it, glibc's and
   mingw-w64's sin, cos, atan2, pow and log. With Debian 12's libraries they agree on every sample
   of the scenario, so any difference counts. Nor is there a small bound to allow instead: a
   last-bit change in one of those functions can move a wave entry by one unit, which at Shape 128
   shifts the second read by 1/32 of an entry (tens of units on a steep stretch of the wave), or
   move a phase increment by one, after which the voice's phase drifts without bound. */
static const double kTolerance = 0.0;

struct RunStats {
  long samples, differing;
  double maxDiff;
};

static float FromBits(const char* line) {
  uint32_t bits = (uint32_t)strtoul(line, NULL, 16);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

static void Strip(char* line) {
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

int main(int argc, char** argv) {
  static char a[256], b[256];
  struct RunStats runs[64];
  FILE* fa;
  FILE* fb;
  long line = 0, textLines = 0, textMismatches = 0, otherMismatches = 0;
  long totalSamples = 0, totalDiffering = 0, beyond = 0;
  double maxDiff = 0.0;
  int run = -1, identicalRuns = 0, r;

  if (argc != 3) {
    fprintf(stderr, "usage: %s LINUX_RENDER WINDOWS_RENDER\n", argv[0]);
    return 2;
  }
  fa = fopen(argv[1], "rb");
  fb = fopen(argv[2], "rb");
  if (fa == NULL || fb == NULL) {
    fprintf(stderr, "cannot read %s\n", fa == NULL ? argv[1] : argv[2]);
    return 2;
  }
  memset(runs, 0, sizeof runs);
  for (;;) {
    char* ra = fgets(a, sizeof a, fa);
    char* rb = fgets(b, sizeof b, fb);
    if (ra == NULL || rb == NULL) {
      if (ra != rb) {
        printf("FAIL the renders differ in length after line %ld\n", line);
        ++otherMismatches;
      }
      break;
    }
    ++line;
    Strip(a);
    Strip(b);
    if (strncmp(a, "run ", 4) == 0 || strncmp(a, "sweep ", 6) == 0) {
      if (run + 1 < 64) ++run;
    }
    if (strchr(a, ' ') != NULL) {
      /* "run", "sweep", "render" and "text" lines: exact. Sample lines are bare hex words. */
      int isText = strncmp(a, "text ", 5) == 0;
      textLines += isText;
      if (strcmp(a, b) != 0) {
        if (isText)
          ++textMismatches;
        else
          ++otherMismatches;
        if (textMismatches + otherMismatches <= 20) {
          printf("FAIL line %ld: linux \"%s\", windows \"%s\"\n", line, a, b);
        }
      }
    } else if (run >= 0) {
      double d = fabs((double)FromBits(a) - (double)FromBits(b));
      struct RunStats* s = &runs[run];
      ++s->samples;
      ++totalSamples;
      if (strcmp(a, b) != 0) {
        ++s->differing;
        ++totalDiffering;
      }
      if (d > s->maxDiff || d != d) s->maxDiff = d;
      if (d > maxDiff || d != d) maxDiff = d;
      if (!(d <= kTolerance)) {
        if (beyond < 10) printf("FAIL line %ld: %s vs %s differ by %g\n", line, a, b, d);
        ++beyond;
      }
    }
  }
  fclose(fa);
  fclose(fb);

  for (r = 0; r <= run; ++r) {
    printf("run %d: %ld samples, %ld differ, largest difference %g\n", r, runs[r].samples,
           runs[r].differing, runs[r].maxDiff);
    identicalRuns += runs[r].differing == 0;
  }
  printf(
      "%d of %d runs bit-identical; %ld of %ld samples differ, largest difference %g "
      "(tolerance %g); %ld of %ld texts differ\n",
      identicalRuns, run + 1, totalDiffering, totalSamples, maxDiff, kTolerance, textMismatches,
      textLines);
  if (totalSamples == 0 || textLines == 0) {
    printf("FAIL nothing was compared\n");
    return 1;
  }
  return (textMismatches || otherMismatches || beyond) ? 1 : 0;
}
