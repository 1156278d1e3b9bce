// Pseudo-random generator with the 32-bit Windows C runtime's rand() sequence.
// The wave generator seeds one of its own per regeneration, so a Waveform value makes one wave
// everywhere.
#pragma once

#include <cstdint>

struct MsRand {
  uint32_t state;

  void Seed(uint32_t seed) { state = seed; }

  // 0 to 32767, the runtime's RAND_MAX.
  int32_t Next() {
    state = state * 214013u + 2531011u;  // wraps modulo 2^32
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
  }
};
