/* The info record's numbers and the nine parameter rows every test host expects the machine to
   describe, typed once by hand from the machine's published table: the C++ exports test and the
   plain-C hosts check them, and the hosts size their parameter writes by them. */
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

/* Six global rows, then the three of a track, in table order; one track per voice. */
enum {
  kExpectedGlobalParams = 6,
  kExpectedTrackParams = 3,
  kExpectedParamCount = kExpectedGlobalParams + kExpectedTrackParams,
  kExpectedMaxTracks = 16
};
extern const struct ExpectedParam kExpectedParams[kExpectedParamCount];

/* The info record's numbers and texts, in its field order. */
struct ExpectedInfo {
  int32_t kind, version, flags, minTracks, maxTracks, globalParamCount, trackParamCount;
  int32_t settingCount;
  const char* name;
  const char* shortName;
  const char* commands;
};
extern const struct ExpectedInfo kExpectedInfo;

/* The bytes a host writes into the parameter blocks where a parameter takes no new value, and
   the note byte that ends a track's note. */
enum { kBlockNoValue = 255, kBlockNoNote = 0, kBlockNoteOff = 255 };

#ifdef __cplusplus
}
#endif

#endif
