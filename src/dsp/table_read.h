// The voice's two table reads: linear interpolation into the 256-entry wave, and the second
// read's position from the first read's value. Shared by every render path and the pictures.
#pragma once

#include <cstdint>

// Linear interpolation between two neighbouring entries; the guard entry makes i + 1 safe.
// `position`: top 8 bits index the table, the next 15 are the fraction.
inline int16_t ReadTable(const int16_t* w, uint32_t position) {
  const uint32_t i = position >> 24;
  const int32_t f = static_cast<int32_t>((position >> 9) & 0x7FFFu);
  const int32_t a = w[i];
  const int32_t b = w[i + 1];
  // (b - a) * f fits in int32 (65535 * 32767 < 2^31); >> is arithmetic (floor).
  return static_cast<int16_t>(a + (((b - a) * f) >> 15));  // wraps to 16 bits
}

// Where the second read looks for a first-read value `s1`: s1 = 0 lands mid-table; Shape 32
// spans the table once over +-16384. Wraps modulo 2^32.
inline uint32_t ShapedPosition(int32_t s1, uint32_t shape) {
  return static_cast<uint32_t>(s1) * 4096u * shape + 0x80000000u;
}

// What a voice plays at `phase` before its envelope: the table read at the table's own value.
inline int16_t ReadShaped(const int16_t* w, uint32_t phase, uint32_t shape) {
  return ReadTable(w, ShapedPosition(ReadTable(w, phase), shape));
}
