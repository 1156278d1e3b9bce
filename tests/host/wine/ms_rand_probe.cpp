// The machine's own random generator, reachable from the plain-C Windows host, so the host can
// hold it against the Windows runtime's rand() after srand().
#include "ms_rand_probe.h"

#include "dsp/ms_rand.h"

void MsRandDraws(uint32_t seed, int32_t* out, int32_t count) {
  MsRand rng;
  rng.Seed(seed);
  for (int32_t i = 0; i < count; ++i) out[i] = rng.Next();
}
