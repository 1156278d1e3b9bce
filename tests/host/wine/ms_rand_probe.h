/* The machine's own random generator, reachable from the plain-C Windows host, so the host can
   hold it against the Windows runtime's rand() after srand(). */
#ifndef VORNELLE_MS_RAND_PROBE_H
#define VORNELLE_MS_RAND_PROBE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Seeds a fresh generator and writes its first `count` draws into `out`. */
void MsRandDraws(uint32_t seed, int32_t* out, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
