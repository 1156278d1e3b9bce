/* A host of our own for the Windows DLL, run under Wine: loads it the way the modular host does,
   reads the info record as a host of its word size lays it out, drives machines through all 19
   operation slots and reads the DLL's version resource as Windows does. */
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "expected_params.h"
#include "host_calls.h"
#include "host_runs.h"
#if defined(_WIN64)
#include "kept_registers.h"
#endif
#include "ms_rand_probe.h"
#include "scenario.h"
#include "version.h"

/* Loads the DLL given on the command line, runs one mode against it, and turns the number of
   failed checks into the exit status. Failed checks add to `failures` and the run carries on, so
   one run can report several faults. The slot calls leave their per-slot counts in `stackRecord`,
   which the later summaries read, so those summaries have to follow the calls they judge. In about
   mode a second thread fills `seen` while the main thread is blocked inside the machine, and the
   texts are read only after that thread has ended. */
static int failures = 0;

/* Counts and prints a failure but neither returns nor aborts, so code that would use a null
   pointer needs its own test after the check. The condition is evaluated once, the message
   arguments only on failure. The do/while shell makes the macro a single statement, usable in an
   unbraced `if`. */
#define CHECK(cond, ...)                          \
  do {                                            \
    if (!(cond)) {                                \
      printf("FAIL %s:%d: ", __FILE__, __LINE__); \
      printf(__VA_ARGS__);                        \
      printf("\n");                               \
      ++failures;                                 \
    }                                             \
  } while (0)

/* Passing NULL to %s is undefined, and a failed text check may hold exactly that, so messages
   print such texts through here. */
static const char* Text(const char* s) { return s ? s : "(null)"; }

/* Returns 0 when the DLL or either entry point cannot be had, without adding to `failures`; main
   turns that into status 2. The module handle is not kept, so the DLL stays loaded until the
   process ends and the pointers in `lib` stay valid. */
static int Load(const char* path, struct Library* lib) {
  HMODULE dll = LoadLibraryA(path);
  if (dll == NULL) {
    printf("FAIL LoadLibraryA(%s): error %lu\n", path, (unsigned long)GetLastError());
    return 0;
  }
  /* Going through void* avoids a direct cast between unrelated function pointer types, which
     compilers can warn about. */
  lib->getInfo = (const struct Info* (*)(void))(void*)GetProcAddress(dll, "GetInfo");
  lib->createMachine = (Object(*)(void))(void*)GetProcAddress(dll, "CreateMachine");
  if (lib->getInfo == NULL || lib->createMachine == NULL) {
    printf("FAIL GetProcAddress: GetInfo %p, CreateMachine %p\n", (void*)lib->getInfo,
           (void*)lib->createMachine);
    return 0;
  }
  /* Only the plain names: no underscore or stdcall decoration. */
  CHECK(GetProcAddress(dll, "_GetInfo") == NULL && GetProcAddress(dll, "GetInfo@0") == NULL &&
            GetProcAddress(dll, "_CreateMachine") == NULL,
        "decorated names are exported");
  return 1;
}

/* The info record as the host reads it, field by field at the byte offsets its compiler gives
   them: 32-bit integers, and texts and tables as pointers one word wide at their natural
   alignment (4 bytes on 32-bit Windows, 8 on 64-bit Windows). */
enum InfoField {
  kInfoKind,
  kInfoVersion,
  kInfoFlags,
  kInfoMinTracks,
  kInfoMaxTracks,
  kInfoGlobalCount,
  kInfoTrackCount,
  kInfoParams,
  kInfoSettingCount,
  kInfoSettings,
  kInfoName,
  kInfoShortName,
  kInfoAuthor,
  kInfoCommands,
  kInfoExtension,
  kInfoFields
};
/* Indexes into RecordLayout.param. The order must match the columns of both layouts, so a new
   entry needs its offset at the same place in each of them. */
enum ParamField {
  kParamKind,
  kParamName,
  kParamDescription,
  kParamMin,
  kParamMax,
  kParamNone,
  kParamFlags,
  kParamDefault,
  kParamFields
};

/* Byte offsets indexed by InfoField and ParamField. With 8-byte pointers a parameter's kind takes
   bytes 0 to 3, bytes 4 to 7 are padding, and its name starts at 8. */
struct RecordLayout {
  size_t info[kInfoFields];
  size_t param[kParamFields];
};

/* Each field is 4 bytes wide here, so an offset is four times its index: kInfoAuthor is 12 and
   sits at byte 48. */
static const struct RecordLayout kLayout32 = {
    {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56},
    {0, 4, 8, 12, 16, 20, 24, 28},
};
/* Padding after trackParamCount and after settingCount puts the next pointer on 8 bytes. */
static const struct RecordLayout kLayout64 = {
    {0, 4, 8, 12, 16, 20, 24, 32, 40, 48, 56, 64, 72, 80, 88},
    {0, 8, 16, 24, 28, 32, 36, 40},
};

/* Copying the bytes makes no demand on the alignment or declared type of what lies at the offset. */
static int32_t IntAt(const void* record, size_t offset) {
  int32_t v;
  memcpy(&v, (const char*)record + offset, sizeof v);
  return v;
}

/* Reads as many bytes as a pointer of this program has, so the offset must come from the layout
   for the same word size. */
static const void* PointerAt(const void* record, size_t offset) {
  const void* p;
  memcpy(&p, (const char*)record + offset, sizeof p);
  return p;
}

/* A null text counts as a mismatch and never reaches strcmp. */
static int TextIs(const void* record, size_t offset, const char* expected) {
  const char* text = (const char*)PointerAt(record, offset);
  return text != NULL && strcmp(text, expected) == 0;
}

/* Reads the record through the offset tables and not through struct Info's members, so a field
   that moved shows up as a wrong value. */
static void CheckInfoWords(const struct Library* lib) {
  /* A DLL can only be loaded into a process of its own word size, so this program's pointer size
     also tells which layout the DLL uses. */
  const struct RecordLayout* layout = sizeof(void*) == 4 ? &kLayout32 : &kLayout64;
  const size_t* f = layout->info;
  const void* info = lib->getInfo();
  const struct ExpectedInfo* e = &kExpectedInfo;
  const void* const* params;
  const char* author;
  int i;

  CHECK(info == (const void*)lib->getInfo(), "GetInfo returns one record");
  CHECK(IntAt(info, f[kInfoKind]) == e->kind && IntAt(info, f[kInfoVersion]) == e->version &&
            IntAt(info, f[kInfoFlags]) == e->flags,
        "kind %ld, version %ld, flags %ld", (long)IntAt(info, f[kInfoKind]),
        (long)IntAt(info, f[kInfoVersion]), (long)IntAt(info, f[kInfoFlags]));
  CHECK(IntAt(info, f[kInfoMinTracks]) == e->minTracks &&
            IntAt(info, f[kInfoMaxTracks]) == e->maxTracks,
        "tracks %ld to %ld", (long)IntAt(info, f[kInfoMinTracks]),
        (long)IntAt(info, f[kInfoMaxTracks]));
  CHECK(IntAt(info, f[kInfoGlobalCount]) == e->globalParamCount &&
            IntAt(info, f[kInfoTrackCount]) == e->trackParamCount,
        "parameter counts %ld, %ld", (long)IntAt(info, f[kInfoGlobalCount]),
        (long)IntAt(info, f[kInfoTrackCount]));
  CHECK(IntAt(info, f[kInfoSettingCount]) == e->settingCount &&
            PointerAt(info, f[kInfoSettings]) == NULL,
        "no settings");
  CHECK(TextIs(info, f[kInfoName], e->name), "name");
  CHECK(TextIs(info, f[kInfoShortName], e->shortName), "short name");
  /* The author only has to be present and not empty; unlike the other texts it is not compared
     with an expected one. */
  author = (const char*)PointerAt(info, f[kInfoAuthor]);
  CHECK(author != NULL && author[0] != 0, "author");
  CHECK(TextIs(info, f[kInfoCommands], e->commands), "commands");
  CHECK(PointerAt(info, f[kInfoExtension]) == NULL, "extension");

  /* The table holds pointers to records, not the records themselves: the global rows first, then
     those of a track. */
  params = (const void* const*)PointerAt(info, f[kInfoParams]);
  for (i = 0; i < kExpectedParamCount; ++i) {
    const void* p = params[i];
    const size_t* g = layout->param;
    /* Hides the outer `e` inside the loop: from here on it is the parameter row, not the expected
       info record. */
    const struct ExpectedParam* e = &kExpectedParams[i];
    /* The test for i == 0 keeps the first row from reading params[-1]. */
    CHECK(i == 0 || params[i] != params[i - 1], "parameter %d has its own record", i);
    CHECK(IntAt(p, g[kParamKind]) == e->kind && TextIs(p, g[kParamName], e->name) &&
              TextIs(p, g[kParamDescription], e->description) &&
              IntAt(p, g[kParamMin]) == e->minValue && IntAt(p, g[kParamMax]) == e->maxValue &&
              IntAt(p, g[kParamNone]) == e->noneValue && IntAt(p, g[kParamFlags]) == e->flags &&
              IntAt(p, g[kParamDefault]) == e->defaultValue,
          "parameter %d (%s)", i, e->name);
  }
  printf("info: read as a %d-bit host lays it out\n", (int)(8 * sizeof(void*)));
}

/* A machine as the host sets one up: timing, Initialise, track count, and parameter blocks
   that hold "no value" everywhere until the host has something to say. */
static Object NewMachine(const struct Library* lib, struct Timing* timing) {
  /* Gives NULL when the DLL creates nothing, so callers test the result before any slot call. */
  Object obj = lib->createMachine();
  if (obj == NULL) return NULL;
  /* The head keeps the address, not a copy, so `timing` must live as long as the machine. The
     callers here hold both in the same function. */
  Head(obj)[kHeadTiming] = (Word)timing;
  CallInitialise(obj, 0x12345678);
  CallSetTrackCount(obj, 1);
  ClearParamBlocks(obj);
  return obj;
}

/* Every slot once with the argument count of its place in the table, and its result checked. */
static void CallsEverySlot(const struct Library* lib) {
  static float out[64];
  struct Timing timing = {0, 0, 44100, 5512};
  Object obj = NewMachine(lib, &timing);
  uint8_t* global;
  const char* text;
  int slot;

  CHECK(obj != NULL, "CreateMachine");
  if (obj == NULL) return;
  global = (uint8_t*)Head(obj)[kHeadGlobalParams];
  /* The global block has one byte for each global parameter, so the first track's bytes start
     kExpectedGlobalParams bytes after it. */
  CHECK((uint8_t*)Head(obj)[kHeadTrackParams] == global + kExpectedGlobalParams,
        "track blocks follow the global block");
  CHECK(Head(obj)[kHeadSettingValues] == 0, "settingValues is null");

  CHECK(CallRender(obj, out, 64, 0) == 0, "a fresh machine renders silence");
  memset(global, kBlockNoValue, kExpectedGlobalParams);
  /* Byte 3 is Shape, the fourth row of kExpectedParams. The other global bytes keep "no value", so
     this apply carries a single change. */
  global[3] = 64;
  CallApplyParameters(obj);
  /* From here to slot 19 the calls follow the order of the table, and several hooks are given
     their own slot number as the argument. */
  CHECK(CallHostHookA(obj, 1, 2, 3, 4) == 0, "slot 5 returns false");
  CallStopAll(obj);
  CallHostHookB(obj, 7);
  CallHostHookC(obj);
  /* Command 0 is left out because it opens the About box and blocks until that closes; about mode
     covers it. */
  CallRunCommand(obj, 1);
  CallRunCommand(obj, -1);
  CallSetTrackCount(obj, kExpectedMaxTracks);
  CallHostHookD(obj, 11);
  CHECK(CallHostHookE(obj, 12) == 0, "slot 12 returns false");
  CallHostHookF(obj, 1, 2, 3);
  CallHostHookG(obj, 14);
  /* The first argument counts through all nine rows, globals first: 3 is Shape, 5 is Release, and
     8 is Delay, the last of the track's three. */
  text = CallValueText(obj, 3, 64);
  CHECK(text != NULL && strcmp(text, "2.00") == 0, "Shape 64 reads '%s'", Text(text));
  text = CallValueText(obj, 5, 32);
  CHECK(text != NULL && strcmp(text, "1.90 ms") == 0, "Release 32 reads '%s'", Text(text));
  CHECK(CallValueText(obj, 8, 10) == NULL, "Delay has no text");
  CHECK(CallHostHookH(obj) == 0, "slot 16 returns 0");
  CHECK(CallHostHookI(obj, 1, 2, 3) == 0, "slot 17 returns false");
  CallHostHookJ(obj);
  CHECK(CallHostHookK(obj, 19) == -1, "slot 19 returns -1");
  CHECK(CallRender(obj, out, 64, 0) == 0, "StopAll on silent voices stays silent");
  CHECK(CallDestroy(obj, 1) == obj, "Destroy returns the object");

  /* Has to come after CallDestroy, because that is slot 1 and must have been called as well. */
  for (slot = 1; slot <= 19; ++slot) {
    CHECK(stackRecord.calls[slot] > 0, "slot %d was called", slot);
    CHECK(stackRecord.unbalanced[slot] == 0, "slot %d moved the stack pointer by %ld bytes", slot,
          stackRecord.lastDelta[slot]);
  }
}

#if defined(_WIN64)
/* The registers of a LostRegisters() mask, by name. */
static const char* LostNames(uint32_t lost) {
  /* The next call overwrites this buffer, so a message may use only one result at a time. Each
     name brings its own leading space, which is why the formats have none before %s. */
  static char names[160];
  int k;
  names[0] = 0;
  for (k = 0; k < kKeptRegisterCount; ++k) {
    if ((lost >> k) & 1) {
      strcat(names, " ");
      strcat(names, KeptRegisterName(k));
    }
  }
  return names;
}

/* The checker itself: a callee that loses RSI and XMM9 must be caught, and only for those. */
static void CatchesALostRegister(void) {
  /* Bits 0 to 7 stand for the general registers and bits from 8 up for xmm6 onwards. RSI is bit 3
     and XMM9 is bit 8 + 3 = 11, which gives 0x808. Comparing the whole mask also catches a
     register reported by mistake. */
  const uint32_t expected = (1u << 3) | (1u << (8 + 3));
  uint32_t lost;
  ((void (*)(void))KeepRegistersAround((void*)LosesRsiAndXmm9))();
  lost = LostRegisters();
  CHECK(lost == expected, "a callee that loses rsi and xmm9 was seen to lose%s", LostNames(lost));
}
#endif

/* The checker itself: a call with one word too many must show as 4 bytes left on the stack. */
static void CatchesAMiscountedCall(const struct Library* lib) {
  struct Timing timing = {0, 0, 44100, 5512};
  Object obj = NewMachine(lib, &timing);
  long delta;
  if (obj == NULL) return;
  /* The callee pops the one word it expects while two were pushed, so ESP ends 4 bytes lower than
     it began. This only shows where the stack is measured, so main asks StackIsChecked() first. */
  delta = MiscountedCallDelta(obj);
  CHECK(delta == -4, "a two-word call of a one-word slot moved ESP by %ld, not -4", delta);
  CallDestroy(obj, 1);
}

/* Bytes in use on the runtime's heap, which the DLL shares with this host through msvcrt. */
static long HeapInUse(void) {
  _HEAPINFO entry;
  long used = 0;
  /* A null entry makes _heapwalk start at the first block; after that, each call moves on from the
     entry it filled in. */
  entry._pentry = NULL;
  while (_heapwalk(&entry) == _HEAPOK) {
    /* The walk visits free blocks too, and those must not count as memory in use. */
    if (entry._useflag == _USEDENTRY) used += (long)entry._size;
  }
  return used;
}

/* Many machines alive at once, all ended through slot 1 with flags 1 as the host's delete does. */
static void CreatesAndEndsMany(const struct Library* lib) {
  enum { kAlive = 64, kRounds = 40 };
  static Object alive[kAlive];
  static float out[256];
  struct Timing rates[2] = {{0, 0, 44100, 5512}, {0, 0, 48000, 6000}};
  long before, after, kept, change;
  Object spare;
  int round, i;

  /* Warm the heap up first, so its own bookkeeping does not count. */
  spare = NewMachine(lib, &rates[0]);
  /* The second half runs only when the machine exists, so a failed creation is reported and never
     passed to CallDestroy. */
  CHECK(spare != NULL && CallDestroy(spare, 1) == spare, "first machine");
  before = HeapInUse();
  for (round = 0; round < kRounds; ++round) {
    for (i = 0; i < kAlive; ++i) {
      /* Even machines take 44100 and odd ones 48000, so machines of both rates are alive side by
         side. */
      alive[i] = NewMachine(lib, &rates[i & 1]);
      CHECK(alive[i] != NULL, "machine %d of round %d", i, round);
      if (alive[i] == NULL) return;
    }
    /* Starts only when all 64 machines exist, so each one plays while the others are alive. */
    for (i = 0; i < kAlive; ++i) {
      uint8_t* tracks = (uint8_t*)Head(alive[i])[kHeadTrackParams];
      /* A track block holds note, velocity and delay in table order. 0x4A is 74, inside Note's
         range of 1 to 156, and 128 is Velocity's maximum; the delay byte stays at "no value". */
      tracks[0] = 0x4A;
      tracks[1] = 128;
      CallApplyParameters(alive[i]);
      /* 0 is Note's "no value", so the block no longer asks for a note once this one has been
         applied. */
      tracks[0] = 0;
      CHECK(CallRender(alive[i], out, 256, 0) != 0, "machine %d sounds", i);
    }
    for (i = 0; i < kAlive; ++i) {
      CHECK(CallDestroy(alive[i], 1) == alive[i], "Destroy returns machine %d", i);
    }
  }
  after = HeapInUse();
  change = after - before;
  /* The limit is below one byte per machine: 64 * 40 = 2560 machines leaking a single byte each
     would already exceed 1024. A fall in use passes too. */
  CHECK(change < 1024, "%d machines leave %ld bytes behind", kAlive * kRounds, change);

  /* Flags 0 destroys without freeing: the storage stays the host's to release. */
  spare = NewMachine(lib, &rates[0]);
  /* Taken with the machine alive, so its storage is in both figures and any release by the DLL
     shows as a drop. */
  before = HeapInUse();
  CHECK(CallDestroy(spare, 0) == spare, "Destroy with flags 0 returns the object");
  kept = HeapInUse();
  CHECK(kept == before, "Destroy with flags 0 freed %ld bytes", before - kept);
  /* Valid only because the DLL and this host share one runtime heap. `kept` was measured before
     it, so the next check can see the block go. */
  free(spare);
  CHECK(HeapInUse() < kept, "the storage was the runtime heap's");
  /* The 2 are the warm-up machine and the one ended with flags 0: 2560 + 2 = 2562. */
  printf("machines: %d created and ended, heap in use changed by %ld bytes\n", kAlive * kRounds + 2,
         change);
}

/* The machine's generator against this runtime's rand() after srand(). */
static void RandomMatchesTheRuntime(void) {
  enum { kDraws = 1000 };
  /* Among the seeds are 0, the largest signed value, the top bit alone and all bits set, so a seed
     treated as signed or cut short would be noticed. */
  static const uint32_t seeds[] = {0,   1,     2,           77,          128,
                                   254, 12345, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  static int32_t ours[kDraws];
  size_t s;
  int i;
  for (s = 0; s < sizeof seeds / sizeof seeds[0]; ++s) {
    int mismatches = 0;
    MsRandDraws(seeds[s], ours, kDraws);
    /* Seeds immediately before the draws, since any other rand() call in between would shift the
       sequence. */
    srand(seeds[s]);
    /* Each comparison adds 0 or 1, so the message tells a single odd draw from a wholly different
       sequence. */
    for (i = 0; i < kDraws; ++i) mismatches += rand() != ours[i];
    CHECK(mismatches == 0, "seed %lu: %d of %d draws differ from rand()", (unsigned long)seeds[s],
          mismatches, kDraws);
  }
  printf("rand: %d seeds, %d draws each, compared\n", (int)(sizeof seeds / sizeof seeds[0]),
         kDraws);
}

/* One text of the version resource's string table, or "" where it is missing. */
static const char* VersionText(const void* data, const char* table, const char* name) {
  char key[96];
  void* value = NULL;
  UINT length = 0;
  /* The longest key asked for, OriginalFilename, takes 16 + 8 + 1 + 16 = 41 characters and a
     terminator, well within 96. */
  snprintf(key, sizeof key, "\\StringFileInfo\\%s\\%s", table, name);
  if (!VerQueryValueA(data, key, &value, &length) || value == NULL || length == 0) return "";
  /* Points into `data`, so the text is gone once the caller frees that block. */
  return (const char*)value;
}

/* The version resource, read through version.dll as the file's properties show it: the numbers
   and texts of the project's version, the product's name and a description. */
static void CarriesItsVersion(const char* path) {
  static const struct {
    const char* name;
    const char* expected; /* NULL: any text that is not empty */
  } kTexts[] = {
      {"ProductName", "kx vornelle"},
      {"FileVersion", VORNELLE_VERSION},
      {"ProductVersion", VORNELLE_VERSION},
      {"OriginalFilename", "kx vornelle.dll"},
      {"FileDescription", NULL},
      {"CompanyName", NULL},
      {"LegalCopyright", NULL},
  };
  /* The major number fills the high 16 bits and the minor the low 16: 1.2 would be 0x00010002. The
     patch number sits in the high half of the second word, with 0 below it. */
  const DWORD versionMS = (VORNELLE_VERSION_MAJOR << 16) | VORNELLE_VERSION_MINOR;
  const DWORD versionLS = (DWORD)VORNELLE_VERSION_PATCH << 16;
  DWORD unused = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &unused);
  VS_FIXEDFILEINFO* fixed = NULL;
  WORD* translation = NULL;
  UINT length = 0;
  char table[16];
  void* data;
  size_t i;

  CHECK(size > 0, "no version resource (error %lu)", (unsigned long)GetLastError());
  if (size == 0) return;
  data = malloc(size);
  /* Both failures share this exit, since free() accepts the null pointer of a failed malloc. */
  if (data == NULL || !GetFileVersionInfoA(path, 0, size, data)) {
    CHECK(0, "GetFileVersionInfoA failed");
    free(data);
    return;
  }
  CHECK(VerQueryValueA(data, "\\", (void**)&fixed, &length) && fixed != NULL &&
            length >= sizeof *fixed,
        "no fixed file information");
  if (fixed != NULL) {
    CHECK(fixed->dwSignature == 0xFEEF04BDu, "signature %#lx", (unsigned long)fixed->dwSignature);
    CHECK(fixed->dwFileVersionMS == versionMS && fixed->dwFileVersionLS == versionLS,
          "file version %#lx.%#lx", (unsigned long)fixed->dwFileVersionMS,
          (unsigned long)fixed->dwFileVersionLS);
    CHECK(fixed->dwProductVersionMS == versionMS && fixed->dwProductVersionLS == versionLS,
          "product version %#lx.%#lx", (unsigned long)fixed->dwProductVersionMS,
          (unsigned long)fixed->dwProductVersionLS);
    /* Only the flag bits set in the mask are meaningful, so the flags are masked before they are
       required to be zero. */
    CHECK(fixed->dwFileType == VFT_DLL && (fixed->dwFileFlags & fixed->dwFileFlagsMask) == 0,
          "file type %lu, flags %#lx", (unsigned long)fixed->dwFileType,
          (unsigned long)fixed->dwFileFlags);
  }
  /* The string table named by the first translation, as Explorer finds it. */
  CHECK(VerQueryValueA(data, "\\VarFileInfo\\Translation", (void**)&translation, &length) &&
            translation != NULL && length >= 4,
        "no translation entry");
  if (translation == NULL) {
    free(data);
    return;
  }
  /* Language first, then code page, four hex digits each: 0x0409 and 0x04B0 give "040904b0", 8
     characters and a terminator. */
  snprintf(table, sizeof table, "%04x%04x", translation[0], translation[1]);
  for (i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i) {
    const char* text = VersionText(data, table, kTexts[i].name);
    /* A missing text arrives as "", which fails both kinds of row: it is empty, and it differs
       from the expected texts. */
    CHECK(kTexts[i].expected == NULL ? text[0] != 0 : strcmp(text, kTexts[i].expected) == 0,
          "%s is '%s'", kTexts[i].name, text);
  }
  printf("version: %s %s, '%s'\n", VersionText(data, table, "ProductName"),
         VersionText(data, table, "FileVersion"), VersionText(data, table, "FileDescription"));
  free(data);
}

/* Judges the totals of the whole run. It does not ask that each slot was called, because it also
   runs after modes that use only some of them. */
static int StackSummary(void) {
  long calls = 0, unbalanced = 0;
  int slot;
  for (slot = 1; slot <= 19; ++slot) {
    calls += stackRecord.calls[slot];
    unbalanced += stackRecord.unbalanced[slot];
    CHECK(stackRecord.unbalanced[slot] == 0, "slot %d moved the stack pointer by %ld bytes", slot,
          stackRecord.lastDelta[slot]);
  }
  if (StackIsChecked()) {
    printf("stack: %ld slot calls checked, %ld unbalanced\n", calls, unbalanced);
  }
#if defined(_WIN64)
  {
    long losses = 0;
    for (slot = 1; slot <= 19; ++slot) {
      losses += stackRecord.registerLosses[slot];
      CHECK(stackRecord.registerLosses[slot] == 0, "slot %d did not keep%s", slot,
            LostNames(stackRecord.lastLost[slot]));
    }
    printf(
        "registers: %ld slot calls checked to keep rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15 "
        "and rsp, %ld did not\n",
        calls, losses);
    /* A lost register weighs as much as a moved stack pointer: either one makes the result 0. */
    unbalanced += losses;
  }
#endif
  return unbalanced == 0;
}

/* The About box, watched from a second thread while RunCommand(0) blocks the first. */
static const char kAboutCaption[] = "About kx vornelle";

/* Written by the watcher thread and read by the main thread. `found` is set last, after the texts. */
struct AboutSeen {
  volatile LONG found;
  char caption[64];
  char text[64];
  char buttonText[32];
  int buttons;
};
/* Static storage starts zeroed, so if no box appears the texts are empty strings and the checks
   fail cleanly. */
static struct AboutSeen seen;

/* Keeps the last button text and the last static text that is not empty, so a static control
   without text, such as an icon, cannot wipe out the message. */
static BOOL CALLBACK CollectChild(HWND child, LPARAM unused) {
  char cls[32], text[64];
  (void)unused;
  GetClassNameA(child, cls, sizeof cls);
  GetWindowTextA(child, text, sizeof text);
  if (lstrcmpiA(cls, "Button") == 0) {
    ++seen.buttons;
    lstrcpynA(seen.buttonText, text, sizeof seen.buttonText);
  } else if (lstrcmpiA(cls, "Static") == 0 && text[0] != 0) {
    lstrcpynA(seen.text, text, sizeof seen.text);
  }
  /* TRUE keeps the enumeration going to the next child. */
  return TRUE;
}

static DWORD WINAPI WatchForTheBox(LPVOID unused) {
  int tries;
  (void)unused;
  /* 600 tries 100 ms apart give the box about a minute to appear. */
  for (tries = 0; tries < 600; ++tries) {
    HWND box = FindWindowA(NULL, kAboutCaption);
    /* A window can be found before it is shown, so an invisible one counts as not there yet. */
    if (box != NULL && IsWindowVisible(box)) {
      GetWindowTextA(box, seen.caption, sizeof seen.caption);
      EnumChildWindows(box, CollectChild, 0);
      /* The interlocked write is also a full memory barrier, so a thread that sees 1 also sees the
         texts stored before it. */
      InterlockedExchange(&seen.found, 1);
      /* Nothing in this host closes the box; this line tells whoever runs it that the window is up
         and can be dismissed. */
      printf("about: window up\n");
      fflush(stdout);
      return 0;
    }
    Sleep(100);
  }
  return 1;
}

static void ShowsTheAboutBox(const struct Library* lib) {
  struct Timing timing = {0, 0, 44100, 5512};
  Object obj = NewMachine(lib, &timing);
  HANDLE watcher;
  int i;
  if (obj == NULL) return;
  /* Must start before CallRunCommand, which does not return while the box is open. */
  watcher = CreateThread(NULL, 0, WatchForTheBox, NULL, 0, NULL);
  CallRunCommand(obj, 0);
  CHECK(seen.found, "RunCommand(0) returned before its box was seen");
  printf("about: RunCommand returned\n");
  /* Once the thread has ended, nothing writes to `seen` any more and its texts can be read. If no
     box ever showed, this waits out the rest of the watcher's minute. */
  WaitForSingleObject(watcher, INFINITE);
  CloseHandle(watcher);
  printf("about: caption '%s', text '", seen.caption);
  /* Prints a newline as the two characters \n, so the report stays on one line. */
  for (i = 0; seen.text[i] != 0; ++i) printf(seen.text[i] == '\n' ? "\\n" : "%c", seen.text[i]);
  printf("', %d button(s) '%s'\n", seen.buttons, seen.buttonText);
  CHECK(strcmp(seen.caption, kAboutCaption) == 0, "caption '%s'", seen.caption);
  CHECK(strcmp(seen.text, "kx vornelle v1.0\n\n") == 0, "text '%s'", seen.text);
  CHECK(seen.buttons == 1 && strcmp(seen.buttonText, "OK") == 0, "%d buttons, '%s'", seen.buttons,
        seen.buttonText);
  CHECK(FindWindowA(NULL, kAboutCaption) == NULL, "the box is gone after RunCommand returns");
  CallDestroy(obj, 1);
}

int main(int argc, char** argv) {
  struct Library lib;
  const char* mode = argc >= 3 ? argv[1] : "";
  /* Unbuffered: the watcher thread's lines stay in order, and no buffer appears on the heap
     in the middle of a measurement. */
  setvbuf(stdout, NULL, _IONBF, 0);
  /* A failed load and too few arguments both end with status 2, apart from the 1 that failed
     checks give. */
  if (!Load(argc >= 3 ? argv[2] : "", &lib) || argc < 3) {
    printf("usage: %s check|render|golden|about DLL [OUT|GOLDEN_RENDERS]\n", argv[0]);
    return 2;
  }
  if (strcmp(mode, "check") == 0) {
    CheckInfoWords(&lib);
    CarriesItsVersion(argv[2]);
    CallsEverySlot(&lib);
    if (StackIsChecked()) CatchesAMiscountedCall(&lib);
#if defined(_WIN64)
    CatchesALostRegister();
#endif
    CreatesAndEndsMany(&lib);
    /* ESP moves in 4-byte words, so it can stand at 0, 4, 8 or 12 modulo 16, one bit for each: all
       four make 0xF. The check comes after the calls above so that they all count. */
    CHECK(!StackIsChecked() || stackRecord.alignments == 0xF,
          "slots were called only at ESP alignments %#x modulo 16", stackRecord.alignments);
    RandomMatchesTheRuntime();
  } else if (strcmp(mode, "render") == 0 && argc == 4) {
    /* Binary mode keeps Windows from turning \n into \r\n, which would make the file differ from
       one written on Linux. */
    FILE* out = fopen(argv[3], "wb");
    CHECK(out != NULL, "cannot write %s", argv[3]);
    if (out != NULL) {
      CHECK(RenderScenario(&lib, out) == 0, "the scenario could not create a machine");
      /* Buffered data may be written only at the close, so a full disk can first show up here. */
      CHECK(fclose(out) == 0, "writing %s", argv[3]);
    }
  } else if (strcmp(mode, "golden") == 0 && argc == 4) {
    /* The stored render runs (tests/golden/renders.txt) through this DLL's slots. */
    failures += CheckHostRuns(&lib, argv[3], "DLL");
  } else if (strcmp(mode, "about") == 0) {
    ShowsTheAboutBox(&lib);
  } else {
    printf("usage: %s check|render|golden|about DLL [OUT|GOLDEN_RENDERS]\n", argv[0]);
    return 2;
  }
  /* Its checks can still add to `failures`, so it runs before the total is printed and turned into
     the status. */
  StackSummary();
  printf("wine_host %s: %d failures\n", mode, failures);
  fflush(stdout);
  return failures == 0 ? 0 : 1;
}
