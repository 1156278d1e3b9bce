/* The fixed render scenario, the same source in the Linux host and the Windows host: every run
   writes lines that compare_renders reads ("run", "sweep", "render", "text", then sample bits). */
#include "scenario.h"

#include <string.h>

#include "expected_params.h"

enum EventKind { kGlobal, kNote, kStopAll, kTracks };

enum { kWaveform, kStrength, kLowpass, kShape, kDecay, kRelease };

/* kGlobal: a = global parameter index, b = value. kNote: track, a = note, b = velocity,
   c = delay (kBlockNoValue where the host writes none). kTracks: a = count. */
struct Event {
  int tick;
  enum EventKind kind;
  int track;
  int a, b, c;
};

static const struct Event kEvents[] = {
    {0, kGlobal, 0, kShape, 32, 0},
    {0, kGlobal, 0, kDecay, 32, 0},
    {0, kGlobal, 0, kRelease, 32, 0},
    {0, kTracks, 0, 4, 0, 0},
    {0, kNote, 0, 0x4A, 128, 0},
    {0, kNote, 1, 0x51, 100, 40},
    {0, kNote, 2, 0x37, 64, 100},
    {1, kNote, 3, 0x60, 90, 10},
    {2, kGlobal, 0, kShape, 50, 0},
    {2, kGlobal, 0, kDecay, 10, 0},
    {3, kNote, 0, kBlockNoteOff, kBlockNoValue, 64},
    {3, kGlobal, 0, kRelease, 80, 0},
    {4, kTracks, 0, 8, 0, 0},
    {4, kNote, 5, 0x45, 128, 20},
    {4, kNote, 6, 0x9C, 110, 0}, /* the top note */
    {4, kNote, 7, 0x2A, 30, 127},
    {5, kGlobal, 0, kWaveform, 99, 0}, /* a new wave under sounding voices */
    {5, kGlobal, 0, kShape, 100, 0},
    {6, kStopAll, 0, 0, 0, 0},
    {7, kGlobal, 0, kRelease, 10, 0},
    {7, kNote, 0, 0x4A, kBlockNoValue, kBlockNoValue},
    {7, kNote, 1, 0x01, 128, kBlockNoValue}, /* the bottom note */
    {8, kTracks, 0, 2, 0, 0},                /* voices 2 to 7 stop where they are */
    {8, kNote, 1, 0x62, 0, 5},               /* velocity 0 decays to silence */
    {8, kNote, 3, 0x40, 128, 0},             /* beyond the track count: never read */
    {9, kGlobal, 0, kDecay, 128, 0},         /* no decay */
    {9, kNote, 0, 0x5C, 128, 0},
    {10, kTracks, 0, 16, 0, 0},
    {10, kNote, 8, 0x31, 128, 0},
    {10, kNote, 9, 0x3A, 120, 16},
    {10, kNote, 10, 0x43, 110, 32},
    {10, kNote, 11, 0x4C, 100, 48},
    {10, kNote, 12, 0x55, 90, 64},
    {10, kNote, 13, 0x5A, 80, 80},
    {10, kNote, 14, 0x63, 70, 96},
    {10, kNote, 15, 0x6B, 60, 127},
    {11, kGlobal, 0, kLowpass, 10, 0},
    {11, kGlobal, 0, kStrength, 20, 0},
    {12, kGlobal, 0, kShape, 1, 0},
    {12, kGlobal, 0, kDecay, 0, 0},
    {13, kGlobal, 0, kShape, 128, 0},
    {13, kNote, 4, 0x33, 128, 127},
    {14, kStopAll, 0, 0, 0, 0},
    {14, kGlobal, 0, kRelease, 127, 0}, /* the slowest release */
    {15, kTracks, 0, 1, 0, 0},
    {18, kTracks, 0, 16, 0, 0},
    {18, kGlobal, 0, kRelease, 0, 0},
};

enum { kTicks = 20 };

/* Each run: one machine at one sample rate, with its own starting wave. */
struct Run {
  int32_t samplesPerSecond;
  int32_t samplesPerTick;
  int waveform, strength, lowpass;
};

static const struct Run kRuns[] = {
    {44100, 5512, 0, 128, 129},  /* the defaults */
    {48000, 6000, 77, 64, 40},   /* half-drawn phases, 39 harmonics */
    {44100, 5512, 5, 0, 129},    /* the plain sawtooth */
    {48000, 6000, 128, 128, 2},  /* the fundamental alone */
    {44100, 2756, 33, 100, 64},  /* short ticks */
    {48000, 12000, 201, 3, 129}, /* a seed beyond Waveform's range, ramp-continuing guard */
};

/* Render block sizes within a tick, the rest of the tick last: odd sizes cross chunk edges. */
static const int32_t kBlocks[] = {0, 256, 37, 1000, 1, 7};

enum { kMaxBlock = 12000 };
static float block[kMaxBlock];

static void WriteBlock(FILE* out, Object obj, int32_t frames) {
  unsigned char sounding = CallRender(obj, block, frames, 0);
  int32_t i;
  fprintf(out, "render %ld %d\n", (long)frames, sounding ? 1 : 0);
  for (i = 0; i < frames; ++i) {
    uint32_t bits;
    memcpy(&bits, &block[i], sizeof bits);
    fprintf(out, "%08lx\n", (unsigned long)bits);
  }
}

static void PlayTick(FILE* out, Object obj, const struct Run* run, int tick) {
  uint8_t* global = (uint8_t*)Head(obj)[kHeadGlobalParams];
  uint8_t* tracks = (uint8_t*)Head(obj)[kHeadTrackParams];
  size_t e, b;
  int32_t left = run->samplesPerTick;

  ClearParamBlocks(obj);
  if (tick == 0) {
    global[kWaveform] = (uint8_t)run->waveform;
    global[kStrength] = (uint8_t)run->strength;
    global[kLowpass] = (uint8_t)run->lowpass;
  }
  /* The host sets the track count and stops voices before it writes the tick's values. */
  for (e = 0; e < sizeof kEvents / sizeof kEvents[0]; ++e) {
    const struct Event* ev = &kEvents[e];
    if (ev->tick != tick) continue;
    switch (ev->kind) {
      case kTracks:
        CallSetTrackCount(obj, ev->a);
        break;
      case kStopAll:
        CallStopAll(obj);
        break;
      case kGlobal:
        global[ev->a] = (uint8_t)ev->b;
        break;
      case kNote:
        tracks[kExpectedTrackParams * ev->track + 0] = (uint8_t)ev->a;
        tracks[kExpectedTrackParams * ev->track + 1] = (uint8_t)ev->b;
        tracks[kExpectedTrackParams * ev->track + 2] = (uint8_t)ev->c;
        break;
    }
  }
  CallApplyParameters(obj);

  for (b = 0; b < sizeof kBlocks / sizeof kBlocks[0]; ++b) {
    WriteBlock(out, obj, kBlocks[b]);
    left -= kBlocks[b];
  }
  WriteBlock(out, obj, left);
}

/* Every parameter index around the nine, and every byte value with a few beyond. */
static void WriteTexts(FILE* out, Object obj) {
  int32_t param, value;
  for (param = -1; param <= 9; ++param) {
    for (value = -2; value <= 300; ++value) {
      const char* text = CallValueText(obj, param, value);
      if (text == NULL) {
        fprintf(out, "text %ld %ld null\n", (long)param, (long)value);
      } else {
        fprintf(out, "text %ld %ld '%s'\n", (long)param, (long)value, text);
      }
    }
  }
}

/* Every Waveform byte, half and fully drawn, full and cut spectrum: the generator's atan2, sin
   and cos over thousands of angles, heard through four held notes at Shape 128, where the second
   read turns a one-unit change of the table into an audible one. One machine per sample rate. */
static int SweepWaves(const struct Library* lib, FILE* out, int32_t samplesPerSecond) {
  static const uint8_t kNotes[4] = {0x4A, 0x31, 0x67, 0x9A};
  static const uint8_t kStrengths[2] = {128, 50};
  static const uint8_t kLowpasses[2] = {129, 33};
  struct Timing timing = {0, 0, 0, 0};
  Object obj = lib->createMachine();
  uint8_t* global;
  uint8_t* tracks;
  int waveform, variant, t;
  if (obj == NULL) return 1;
  timing.samplesPerSecond = samplesPerSecond;
  timing.samplesPerTick = samplesPerSecond / 8;
  Head(obj)[kHeadTiming] = (Word)&timing;
  CallInitialise(obj, 0);
  CallSetTrackCount(obj, 4);
  global = (uint8_t*)Head(obj)[kHeadGlobalParams];
  tracks = (uint8_t*)Head(obj)[kHeadTrackParams];
  fprintf(out, "sweep rate %ld\n", (long)samplesPerSecond);

  ClearParamBlocks(obj);
  global[kShape] = 128;
  global[kDecay] = 128;
  for (t = 0; t < 4; ++t) {
    tracks[kExpectedTrackParams * t + 0] = kNotes[t];
    tracks[kExpectedTrackParams * t + 1] = 128;
  }
  for (waveform = 0; waveform < 256; ++waveform) {
    for (variant = 0; variant < 4; ++variant) {
      if (waveform + variant > 0) ClearParamBlocks(obj);
      global[kWaveform] = (uint8_t)waveform;
      global[kStrength] = kStrengths[variant & 1];
      global[kLowpass] = kLowpasses[variant >> 1];
      CallApplyParameters(obj);
      WriteBlock(out, obj, 96);
    }
  }
  CallDestroy(obj, 1);
  return 0;
}

int RenderScenario(const struct Library* lib, FILE* out) {
  size_t r;
  for (r = 0; r < sizeof kRuns / sizeof kRuns[0]; ++r) {
    const struct Run* run = &kRuns[r];
    struct Timing timing = {0, 0, 0, 0};
    Object obj = lib->createMachine();
    int tick;
    if (obj == NULL) return 1;
    timing.samplesPerSecond = run->samplesPerSecond;
    timing.samplesPerTick = run->samplesPerTick;
    Head(obj)[kHeadTiming] = (Word)&timing;
    CallInitialise(obj, 0);
    CallSetTrackCount(obj, 1);
    fprintf(out, "run %lu rate %ld tick %ld\n", (unsigned long)r, (long)run->samplesPerSecond,
            (long)run->samplesPerTick);
    for (tick = 0; tick < kTicks; ++tick) PlayTick(out, obj, run, tick);
    WriteTexts(out, obj);
    CallDestroy(obj, 1);
  }
  if (SweepWaves(lib, out, 44100) != 0 || SweepWaves(lib, out, 48000) != 0) return 1;
  return 0;
}
