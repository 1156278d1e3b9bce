/* The host's view of a machine: the records read word by word and the 19 operations called by
   slot index through typed pointers. On 32-bit Windows every call also checks the stack pointer,
   on 64-bit Windows the registers the callee must keep. */
#ifndef VORNELLE_HOST_CALLS_H
#define VORNELLE_HOST_CALLS_H

#include <stdint.h>

/* One host word: 32 bits on the host's platform, pointer-wide on the Linux build. */
typedef uintptr_t Word;
typedef void* Object;

struct Param {
  int32_t kind;
  const char* name;
  const char* description;
  int32_t minValue, maxValue, noneValue, flags, defaultValue;
};

struct Info {
  int32_t kind, version, flags, minTracks, maxTracks, globalParamCount, trackParamCount;
  const struct Param* const* params;
  int32_t settingCount;
  const void* const* settings;
  const char* name;
  const char* shortName;
  const char* author;
  const char* commands;
  const void* extension;
};

struct Timing {
  int32_t hostField0, hostField1, samplesPerSecond, samplesPerTick;
};

/* The library's two entry points, as found by name. */
struct Library {
  const struct Info* (*getInfo)(void);
  Object (*createMachine)(void);
};

/* Head words after the operation-table pointer. */
enum { kHeadGlobalParams = 1, kHeadTrackParams = 2, kHeadSettingValues = 3, kHeadTiming = 4 };

Word* Head(Object obj);
/* One tick's start, as the host makes it: every parameter of the global block and of every
   track block marked "no new value". */
void ClearParamBlocks(Object obj);

/* Slot 1 to 19, with the argument counts the host's table fixes. */
Object CallDestroy(Object obj, uint32_t flags);
void CallInitialise(Object obj, Word hostData);
void CallApplyParameters(Object obj);
unsigned char CallRender(Object obj, float* out, int32_t frames, Word unused);
unsigned char CallHostHookA(Object obj, Word a, Word b, Word c, Word d);
void CallStopAll(Object obj);
void CallHostHookB(Object obj, Word a);
void CallHostHookC(Object obj);
void CallRunCommand(Object obj, int32_t index);
void CallSetTrackCount(Object obj, int32_t count);
void CallHostHookD(Object obj, Word a);
unsigned char CallHostHookE(Object obj, Word a);
void CallHostHookF(Object obj, Word a, Word b, Word c);
void CallHostHookG(Object obj, Word a);
const char* CallValueText(Object obj, int32_t param, int32_t value);
Word CallHostHookH(Object obj);
unsigned char CallHostHookI(Object obj, Word a, Word b, Word c);
void CallHostHookJ(Object obj);
int32_t CallHostHookK(Object obj, Word a);

/* Calls checked so far, and those whose stack pointer moved, per slot (index 1 to 19). */
struct StackRecord {
  long calls[20];
  long unbalanced[20];
  long lastDelta[20];  /* bytes the callee popped beyond (+) or short of (-) the host's count */
  unsigned alignments; /* bit k: some call was made with ESP = 4k modulo 16 */
  unsigned skew;
  long registerLosses[20]; /* calls that did not keep a register the callee must keep */
  uint32_t lastLost[20];   /* the registers lost, as LostRegisters() gives them */
};
extern struct StackRecord stackRecord;

/* 1 where the stack pointer is measured (32-bit Windows), 0 elsewhere. */
int StackIsChecked(void);

/* A call that the checker must catch: slot 19 (one word) called as if it took two. Returns the
   stack pointer's change in bytes; the callee pops 4 bytes fewer than this call pushes. */
long MiscountedCallDelta(Object obj);

#endif
