// Buffer addition for the voice mix: a[i] += b[i], each sum rounded to float.
#pragma once

#include <cstdint>

inline void MixAdd(float* a, const float* b, int32_t count) {
  for (int32_t i = 0; i < count; ++i) a[i] = a[i] + b[i];
}
