/* The stored render runs played through a loaded library's slots, as the host calls them: for
   the Windows host under Wine and its Linux twin. */
#ifndef VORNELLE_HOST_RUNS_H
#define VORNELLE_HOST_RUNS_H

#include "host_calls.h"

/* Holds every run against the records in the file at `path`; prints each difference and
   returns how many there were. Never writes the file: only the engine's own check does. */
int32_t CheckHostRuns(const struct Library* lib, const char* path, const char* label);

#endif
