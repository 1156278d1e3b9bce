/* The stored render runs: parameter sets, sample rates, track counts and note patterns played
   through the host's interface, one record per run. For every build's verifier. */
#ifndef VORNELLE_RENDER_RUNS_H
#define VORNELLE_RENDER_RUNS_H

#include <stdint.h>

#include "golden_record.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One machine as a host drives it. `open` creates a machine reading a timing record of this
   rate and tick length (output frames), initialises it and returns 1 (0 when it cannot);
   `close` destroys it. The blocks are the machine's own global and track parameter blocks. */
struct GoldenMachine {
  void* self;
  int (*open)(struct GoldenMachine* m, int32_t samplesPerSecond, int32_t samplesPerTick);
  void (*close)(struct GoldenMachine* m);
  uint8_t* (*globalBlock)(struct GoldenMachine* m);
  uint8_t* (*trackBlock)(struct GoldenMachine* m);
  void (*clearBlocks)(struct GoldenMachine* m); /* every byte "no new value" */
  void (*applyParameters)(struct GoldenMachine* m);
  void (*render)(struct GoldenMachine* m, float* out, int32_t frames);
  void (*stopAll)(struct GoldenMachine* m);
  void (*setTrackCount)(struct GoldenMachine* m, int32_t count);
};

int32_t GoldenRunCount(void);
const char* GoldenRunName(int32_t run);
/* Plays run `run` on a fresh machine into `record`; 0, or 1 when the machine cannot open. */
int GoldenPlayRun(int32_t run, struct GoldenMachine* m, struct GoldenRecord* record);

/* Plays every run and holds it against the records of the file at `path`, printing one line
   per difference to stdout; with `print` set writes the file instead (only the definition's
   build may). Returns the number of failures (a missing or malformed file counts as one). */
int32_t GoldenCheckRuns(struct GoldenMachine* m, const char* path, const char* label, int print);

#ifdef __cplusplus
}
#endif

#endif
