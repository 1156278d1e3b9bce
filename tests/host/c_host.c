/* A host written in plain C: loads the machine library, reads its description field by field,
   finds the parameter blocks through the object head and calls operations by slot index only
   (through host_calls.h, the slot layer it shares with the Windows host), and holds the
   parameter rows against the ones every test host expects. */
#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "expected_params.h"
#include "host_calls.h"

/* Counts failed checks over the whole run; main turns it into the exit status. */
static int failures = 0;

/* A failed check is reported and counted but does not return, so code that cannot go on after a
   failure needs its own test. The message arguments are evaluated only on failure. */
#define CHECK(cond, ...)                                   \
  do {                                                     \
    if (!(cond)) {                                         \
      fprintf(stderr, "FAIL %s:%d: ", __FILE__, __LINE__); \
      fprintf(stderr, __VA_ARGS__);                        \
      fprintf(stderr, "\n");                               \
      ++failures;                                          \
    }                                                      \
  } while (0)

static void CheckInfo(const struct Info* info) {
  int i;
  const struct ExpectedInfo* e = &kExpectedInfo;
  CHECK(info->kind == e->kind && info->version == e->version && info->flags == e->flags,
        "kind/version/flags");
  CHECK(info->minTracks == e->minTracks && info->maxTracks == e->maxTracks, "track range");
  CHECK(
      info->globalParamCount == e->globalParamCount && info->trackParamCount == e->trackParamCount,
      "parameter counts");
  CHECK(info->settingCount == e->settingCount && info->settings == NULL, "no settings");
  CHECK(strcmp(info->name, e->name) == 0, "name '%s'", info->name);
  CHECK(strcmp(info->shortName, e->shortName) == 0, "short name '%s'", info->shortName);
  CHECK(info->author != NULL && info->author[0] != 0, "author");
  CHECK(strcmp(info->commands, e->commands) == 0, "commands '%s'", info->commands);
  CHECK(info->extension == NULL, "extension");
  /* The strings are compared by content, since the library and this program hold separate copies. */
  for (i = 0; i < kExpectedParamCount; ++i) {
    const struct Param* p = info->params[i];
    const struct ExpectedParam* r = &kExpectedParams[i];
    CHECK(p->kind == r->kind && strcmp(p->name, r->name) == 0 &&
              strcmp(p->description, r->description) == 0 && p->minValue == r->minValue &&
              p->maxValue == r->maxValue && p->noneValue == r->noneValue && p->flags == r->flags &&
              p->defaultValue == r->defaultValue,
          "parameter %d (%s)", i, r->name);
  }
}

static void PlaysAToneThroughTheTable(void* (*create)(void)) {
  static float out[4410];
  /* A tick is an eighth of a second, 44100 / 8 = 5512 in whole frames. The machine reads this
     record through its head, so it must last until CallDestroy below. */
  struct Timing timing = {0, 0, 44100, 5512};
  Object obj = create();
  uint8_t* global;
  uint8_t* tracks;
  int rising = 0, i, calls;
  float peak = 0.0f;
  unsigned char sounding;
  const char* text;

  CHECK(obj != NULL, "CreateMachine");
  global = (uint8_t*)Head(obj)[kHeadGlobalParams];
  tracks = (uint8_t*)Head(obj)[kHeadTrackParams];
  /* Callers may thus reach both blocks from one address: the first track byte comes right after
     the last global byte. */
  CHECK(tracks == global + kExpectedGlobalParams, "track blocks follow the global block");
  CHECK(Head(obj)[kHeadSettingValues] == 0, "settingValues is null");
  Head(obj)[kHeadTiming] = (Word)&timing;

  CallInitialise(obj, 0);
  CallSetTrackCount(obj, 1);
  sounding = CallRender(obj, out, 256, 0);
  CHECK(!sounding, "a fresh machine is silent");

  /* Clearing marks every byte as carrying no new value, so ApplyParameters takes just the ones
     written below and the rest keep their settings. */
  ClearParamBlocks(obj);
  global[1] = 0;    /* Strength: no drawn phases */
  global[2] = 2;    /* Lowpass: the fundamental alone */
  global[4] = 128;  /* Decay: none */
  tracks[0] = 0x4A; /* octave 4, semitone 10 */
  tracks[1] = 128;
  CallApplyParameters(obj);
  ClearParamBlocks(obj);

  sounding = CallRender(obj, out, 4410, 0);
  CHECK(sounding, "the note sounds");
  /* The second tenth of a second overwrites the first, so the measurements below start after the
     attack. */
  sounding = CallRender(obj, out, 4410, 0);
  for (i = 1; i < 4410; ++i) {
    /* The comparison adds 1 where the signal passes from below zero to zero or above, once per
       period of a plain tone. 220 Hz over 0.1 s makes 22, and where the window cuts the wave can
       shift that by one. */
    rising += out[i - 1] < 0.0f && out[i] >= 0.0f;
    if (fabsf(out[i]) > peak) peak = fabsf(out[i]);
  }
  CHECK(rising >= 21 && rising <= 23, "220 Hz gives 22 rising crossings in 0.1 s, got %d", rising);
  /* After the attack the level is about 0.81 of the full +-16384. */
  CHECK(peak > 12500.0f && peak < 14000.0f, "level %f", peak);

  /* The Decay text depends on the sample rate, so this one holds for the 44100 set above. */
  text = CallValueText(obj, 4, 32);
  CHECK(text != NULL && strcmp(text, "18.96 ms") == 0, "Decay text '%s'", text ? text : "(null)");
  text = CallValueText(obj, 2, 129);
  CHECK(text != NULL && strcmp(text, "128 bins") == 0, "Lowpass text");
  /* NULL tells the host to show the plain number. */
  CHECK(CallValueText(obj, 0, 10) == NULL, "Waveform has no text");

  /* The host's own hooks keep their default results. */
  CHECK(CallHostHookA(obj, 1, 2, 3, 4) == 0, "slot 5");
  CallHostHookB(obj, 1);
  CallHostHookC(obj);
  CallRunCommand(obj, 1); /* nothing */
  CallHostHookD(obj, 1);
  CHECK(CallHostHookE(obj, 1) == 0, "slot 12");
  CallHostHookF(obj, 1, 2, 3);
  CallHostHookG(obj, 1);
  CHECK(CallHostHookH(obj) == 0, "slot 16");
  CHECK(CallHostHookI(obj, 1, 2, 3) == 0, "slot 17");
  CallHostHookJ(obj);
  /* The default here is -1, unlike the hooks above that return 0. */
  CHECK(CallHostHookK(obj, 1) == -1, "slot 19");

  CallStopAll(obj);
  /* The limit keeps a note that does not end from hanging the test: 1000 blocks of 256 frames are
     about 5.8 seconds. */
  for (calls = 0; calls < 1000; ++calls) {
    if (!CallRender(obj, out, 256, 0)) break;
  }
  /* Zero calls would mean the note was cut off at once instead of fading through its release. */
  CHECK(calls > 0 && calls < 1000, "StopAll releases the note (%d calls)", calls);

  CHECK(CallDestroy(obj, 1) == obj, "Destroy returns the object");
}

int main(int argc, char** argv) {
  void* lib;
  /* Both pointers are filled through a void** below, because ISO C defines no conversion from the
     object pointer dlsym returns to a function pointer. */
  const struct Info* (*getInfo)(void);
  void* (*create)(void);
  int i;
  if (argc != 2) {
    fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  /* RTLD_NOW resolves the library's functions at load, so a missing one is reported here and not
     in the middle of a test. RTLD_LOCAL keeps its names out of later lookups by other libraries. */
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  *(void**)&getInfo = dlsym(lib, "GetInfo");
  *(void**)&create = dlsym(lib, "CreateMachine");
  CHECK(getInfo != NULL && create != NULL, "both entry points are exported");
  /* Everything after this calls through the two pointers, so a missing one has to end the run. */
  if (failures) return 1;

  /* The two calls must give the same address, not merely equal contents. */
  CHECK(getInfo() == getInfo(), "GetInfo returns one record");
  CheckInfo(getInfo());
  PlaysAToneThroughTheTable(create);

  /* Many machines, created and ended through slot 1 as the host's delete does. */
  for (i = 0; i < 200; ++i) {
    Object obj = create();
    CHECK(obj != NULL, "machine %d", i);
    /* CHECK carries on after a NULL, so the pointer is tested again before its slots are used. */
    if (obj) CallDestroy(obj, 1);
  }

  /* Unloading comes last, since the machines' code and the Info record belong to the library. */
  dlclose(lib);
  printf("c_host: %d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
