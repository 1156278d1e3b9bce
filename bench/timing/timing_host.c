/* A timing host in plain C: loads the machine library as the host does, starts notes on 1 to 16
   tracks and times Render in 256-frame blocks. For comparing the Windows DLL under Wine with the
   Linux library on the same processor: both builds of this file print the same table. The slots
   are called through the test hosts' layer (host_calls.h), as the host calls them; on 32-bit
   Windows that layer also checks the stack pointer around each call, a few instructions against
   the microseconds of a 256-frame block.
     timing_host LIBRARY [repetitions]   (default 7; the fastest repetition is printed) */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <time.h>
#endif

#include "expected_params.h"
#include "host_calls.h"

enum {
  kBlockFrames = 256,
  kWarmUpBlocks = 4,  /* past every attack, into the sustained decay */
  kTimedBlocks = 2000 /* per repetition */
};

static double Seconds(void) {
#if defined(_WIN32)
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return (double)now.QuadPart / (double)frequency.QuadPart;
#else
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
#endif
}

/* Nanoseconds per voice sample (at the doubled rate) of the fastest repetition. */
static double TimeVoices(Object (*create)(void), int voices, int repetitions) {
  static float out[kBlockFrames];
  struct Timing timing = {0, 0, 44100, 5512};
  Object obj = create();
  uint8_t* tracks;
  double best = 1e30;
  int t, b, r;
  Head(obj)[kHeadTiming] = (Word)&timing;
  CallInitialise(obj, 0);
  CallSetTrackCount(obj, voices);
  ClearParamBlocks(obj);
  tracks = (uint8_t*)Head(obj)[kHeadTrackParams];
  /* The benchmark's notes: a different one on each track, all started at once. */
  for (t = 0; t < voices; ++t) {
    tracks[kExpectedTrackParams * t + 0] = (uint8_t)(0x31 + 0x10 * (t % 5) + t % 12);
    tracks[kExpectedTrackParams * t + 1] = (uint8_t)(64 + 4 * t);
    tracks[kExpectedTrackParams * t + 2] = 0;
  }
  CallApplyParameters(obj);
  ClearParamBlocks(obj);
  for (b = 0; b < kWarmUpBlocks; ++b) CallRender(obj, out, kBlockFrames, 0);
  for (r = 0; r < repetitions; ++r) {
    const double start = Seconds();
    for (b = 0; b < kTimedBlocks; ++b) CallRender(obj, out, kBlockFrames, 0);
    const double elapsed = Seconds() - start;
    if (elapsed < best) best = elapsed;
  }
  CallDestroy(obj, 1);
  return best * 1e9 / ((double)kTimedBlocks * kBlockFrames * 2 * voices);
}

int main(int argc, char** argv) {
  static const int kCounts[] = {1, 2, 3, 4, 8, 12, 16};
  Object (*create)(void);
  int repetitions = 7;
  size_t i;
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s LIBRARY [repetitions]\n", argv[0]);
    return 2;
  }
  if (argc == 3) {
    repetitions = atoi(argv[2]);
    if (repetitions < 1) {
      fprintf(stderr, "repetitions must be a positive number\n");
      return 2;
    }
  }
#if defined(_WIN32)
  HMODULE lib = LoadLibraryA(argv[1]);
  if (lib == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  create = (Object(*)(void))(void*)GetProcAddress(lib, "CreateMachine");
#else
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  *(void**)&create = dlsym(lib, "CreateMachine");
#endif
  if (create == NULL) {
    fprintf(stderr, "%s has no CreateMachine\n", argv[1]);
    return 1;
  }
  printf("%-8s %s\n", "voices", "ns per voice sample");
  for (i = 0; i < sizeof kCounts / sizeof kCounts[0]; ++i) {
    printf("%-8d %.3f\n", kCounts[i], TimeVoices(create, kCounts[i], repetitions));
  }
  return 0;
}
