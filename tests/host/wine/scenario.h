/* The fixed render scenario that the Linux library and the Windows DLL must play alike: notes,
   delays, velocities, parameter changes, StopAll and track counts, at several sample rates. */
#ifndef VORNELLE_SCENARIO_H
#define VORNELLE_SCENARIO_H

#include <stdio.h>

#include "host_calls.h"

/* Writes every run's Render results, samples (as float bits) and ValueText texts to `out`.
   Returns 0, or 1 when the library could not create a machine. */
int RenderScenario(const struct Library* lib, FILE* out);

#endif
