/* Slot calls by index through typed pointers, as the host makes them. On 32-bit Windows the
   operations are __thiscall (the callee pops its arguments): a wrong count shows in ESP only.
   On 64-bit Windows each call is checked to keep the registers the host's compiler relies on. */
#include "host_calls.h"

#include <string.h>

#include "expected_params.h"

#if defined(_WIN32) && defined(__i386__)
#include <malloc.h>
#define OP __thiscall
/* Built at -O0 with a frame pointer (see CMakeLists.txt), so the compiler's own view of ESP is
   the same before and after a call and an unbalanced callee cannot derail this function. */
#define STACK_CHECKED 1
#define READ_SP(v) __asm__ __volatile__("movl %%esp, %0" : "=r"(v) : : "memory")
/* The host's compiler keeps ESP only 4-byte aligned: each call moves it on by one more word,
   so every alignment modulo 16 reaches the DLL's SSE2 code (built here with a 4-byte boundary). */
#define SKEW_STACK() ((void)*(volatile char*)alloca(4 * (stackRecord.skew++ % 4) + 1))
#define REGISTERS_CHECKED 0
#define ARM(fn) (fn)
#elif defined(_WIN64) && defined(__x86_64__)
#include "kept_registers.h"
#define OP
#define STACK_CHECKED 0
#define READ_SP(v) ((v) = 0)
#define SKEW_STACK() ((void)0)
#define REGISTERS_CHECKED 1
#define ARM(fn) KeepRegistersAround(fn)
#else
#define OP
#define STACK_CHECKED 0
#define READ_SP(v) ((v) = 0)
#define SKEW_STACK() ((void)0)
#define REGISTERS_CHECKED 0
#define ARM(fn) (fn)
#endif

struct StackRecord stackRecord;

int StackIsChecked(void) { return STACK_CHECKED; }

Word* Head(Object obj) { return (Word*)obj; }

void ClearParamBlocks(Object obj) {
  uint8_t* global = (uint8_t*)Head(obj)[kHeadGlobalParams];
  uint8_t* tracks = (uint8_t*)Head(obj)[kHeadTrackParams];
  int t;
  memset(global, kBlockNoValue, kExpectedGlobalParams);
  for (t = 0; t < kExpectedMaxTracks; ++t) {
    tracks[kExpectedTrackParams * t + 0] = kBlockNoNote;
    tracks[kExpectedTrackParams * t + 1] = kBlockNoValue;
    tracks[kExpectedTrackParams * t + 2] = kBlockNoValue;
  }
}

static void* Slot(Object obj, int index) {
  void** table = *(void***)obj;
  return table[index - 1];
}

static void Note(int slot, uintptr_t before, uintptr_t after) {
  long delta = (long)after - (long)before;
  ++stackRecord.calls[slot];
  stackRecord.alignments |= 1u << (before % 16 / 4);
  if (delta != 0) {
    ++stackRecord.unbalanced[slot];
    stackRecord.lastDelta[slot] = delta;
  }
#if REGISTERS_CHECKED
  {
    uint32_t lost = LostRegisters();
    if (lost != 0) {
      ++stackRecord.registerLosses[slot];
      stackRecord.lastLost[slot] = lost;
    }
  }
#endif
}

/* One typed call of slot S: fetch the pointer, read ESP, call, read ESP again. */
#define CHECKED_CALL(S, TYPE, ...)   \
  TYPE fn = (TYPE)ARM(Slot(obj, S)); \
  uintptr_t before, after;           \
  SKEW_STACK();                      \
  READ_SP(before);                   \
  __VA_ARGS__;                       \
  READ_SP(after);                    \
  Note(S, before, after)

typedef void*(OP* DestroyFn)(Object, uint32_t);
typedef void(OP* WordFn)(Object, Word);
typedef void(OP* NoArgFn)(Object);
typedef unsigned char(OP* RenderFn)(Object, float*, int32_t, Word);
typedef unsigned char(OP* FourWordBoolFn)(Object, Word, Word, Word, Word);
typedef void(OP* IntFn)(Object, int32_t);
typedef unsigned char(OP* WordBoolFn)(Object, Word);
typedef void(OP* ThreeWordFn)(Object, Word, Word, Word);
typedef const char*(OP* ValueTextFn)(Object, int32_t, int32_t);
typedef Word(OP* WordResultFn)(Object);
typedef unsigned char(OP* ThreeWordBoolFn)(Object, Word, Word, Word);
typedef int32_t(OP* WordIntFn)(Object, Word);
typedef int32_t(OP* TwoWordIntFn)(Object, Word, Word);

Object CallDestroy(Object obj, uint32_t flags) {
  void* r;
  CHECKED_CALL(1, DestroyFn, r = fn(obj, flags));
  return r;
}

void CallInitialise(Object obj, Word hostData) { CHECKED_CALL(2, WordFn, fn(obj, hostData)); }

void CallApplyParameters(Object obj) { CHECKED_CALL(3, NoArgFn, fn(obj)); }

unsigned char CallRender(Object obj, float* out, int32_t frames, Word unused) {
  unsigned char r;
  CHECKED_CALL(4, RenderFn, r = fn(obj, out, frames, unused));
  return r;
}

unsigned char CallHostHookA(Object obj, Word a, Word b, Word c, Word d) {
  unsigned char r;
  CHECKED_CALL(5, FourWordBoolFn, r = fn(obj, a, b, c, d));
  return r;
}

void CallStopAll(Object obj) { CHECKED_CALL(6, NoArgFn, fn(obj)); }

void CallHostHookB(Object obj, Word a) { CHECKED_CALL(7, WordFn, fn(obj, a)); }

void CallHostHookC(Object obj) { CHECKED_CALL(8, NoArgFn, fn(obj)); }

void CallRunCommand(Object obj, int32_t index) { CHECKED_CALL(9, IntFn, fn(obj, index)); }

void CallSetTrackCount(Object obj, int32_t count) { CHECKED_CALL(10, IntFn, fn(obj, count)); }

void CallHostHookD(Object obj, Word a) { CHECKED_CALL(11, WordFn, fn(obj, a)); }

unsigned char CallHostHookE(Object obj, Word a) {
  unsigned char r;
  CHECKED_CALL(12, WordBoolFn, r = fn(obj, a));
  return r;
}

void CallHostHookF(Object obj, Word a, Word b, Word c) {
  CHECKED_CALL(13, ThreeWordFn, fn(obj, a, b, c));
}

void CallHostHookG(Object obj, Word a) { CHECKED_CALL(14, WordFn, fn(obj, a)); }

const char* CallValueText(Object obj, int32_t param, int32_t value) {
  const char* r;
  CHECKED_CALL(15, ValueTextFn, r = fn(obj, param, value));
  return r;
}

Word CallHostHookH(Object obj) {
  Word r;
  CHECKED_CALL(16, WordResultFn, r = fn(obj));
  return r;
}

unsigned char CallHostHookI(Object obj, Word a, Word b, Word c) {
  unsigned char r;
  CHECKED_CALL(17, ThreeWordBoolFn, r = fn(obj, a, b, c));
  return r;
}

void CallHostHookJ(Object obj) { CHECKED_CALL(18, NoArgFn, fn(obj)); }

int32_t CallHostHookK(Object obj, Word a) {
  int32_t r;
  CHECKED_CALL(19, WordIntFn, r = fn(obj, a));
  return r;
}

long MiscountedCallDelta(Object obj) {
  TwoWordIntFn fn = (TwoWordIntFn)Slot(obj, 19);
  uintptr_t before, after;
  READ_SP(before);
  (void)fn(obj, 1, 2);
  READ_SP(after);
  return (long)after - (long)before;
}
