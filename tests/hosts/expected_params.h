/* The nine parameter rows every test host expects the machine to describe, typed once by hand
   from the machine's published table: the C++ exports test and both plain-C hosts check them. */
#ifndef VORNELLE_EXPECTED_PARAMS_H
#define VORNELLE_EXPECTED_PARAMS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One row as the host reads it: kind 2 is a byte, kind 0 a note; the global rows carry flags 2,
   the track rows 0. */
struct ExpectedParam {
  int32_t kind;
  const char* name;
  const char* description;
  int32_t minValue, maxValue, noneValue, flags, defaultValue;
};

/* Six global rows, then the three of a track, in table order. */
enum { kExpectedParamCount = 9 };
extern const struct ExpectedParam kExpectedParams[kExpectedParamCount];

#ifdef __cplusplus
}
#endif

#endif
