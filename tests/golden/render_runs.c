/* The stored render runs: each a fresh machine at one rate and track count, eight ticks of a
   note pattern with delays, retriggers, note-offs, releases, StopAll and parameter changes,
   rendered in blocks that cross the engine's chunk edges. */
#include "render_runs.h"

#include <stdio.h>
#include <string.h>

enum { kWaveform, kStrength, kLowpass, kShape, kDecay, kRelease, kGlobals };
enum { kTrackBytes = 3, kVoices = 16, kTicks = 8, kTicksPerSecond = 8 };
enum { kMaxRate = 192000, kMaxTick = kMaxRate / kTicksPerSecond };

/* Host bytes for the track blocks: a note-off note, and the octave/semitone note bytes. */
enum { kNoteOff = 255 };
static const uint8_t kNotes[kVoices] = {0x4A, 0x51, 0x37, 0x65, 0x45, 0x9C, 0x2A, 0x31,
                                        0x3A, 0x43, 0x4C, 0x55, 0x5A, 0x63, 0x6B, 0x01};

enum Pattern {
  kHeld,  /* one voice: note, retrigger without velocity, delayed note-off, a new note */
  kChord, /* every track: staggered notes, half released, half retriggered, StopAll, fewer
             tracks and back, a new wave under the voices, all released */
  kSweep  /* every track holds a note while the parameters move through their ends */
};

struct Run {
  const char* name;
  int32_t samplesPerSecond;
  int32_t tracks;
  uint8_t globals[kGlobals]; /* Waveform .. Release, written at the first tick */
  enum Pattern pattern;
};

static const struct Run kRuns[] = {
    {"held-8000-1", 8000, 1, {0, 128, 129, 32, 32, 32}, kHeld},
    {"chord-22050-2", 22050, 2, {5, 0, 129, 32, 32, 32}, kChord},
    {"chord-44100-3", 44100, 3, {77, 64, 40, 32, 32, 32}, kChord},
    {"chord-48000-8", 48000, 8, {128, 128, 2, 50, 10, 80}, kChord},
    {"chord-96000-16", 96000, 16, {33, 100, 64, 32, 32, 32}, kChord},
    {"chord-192000-16", 192000, 16, {0, 128, 129, 32, 32, 32}, kChord},
    {"chord-8000-16", 8000, 16, {2, 1, 3, 32, 32, 32}, kChord},
    {"chord-44100-16", 44100, 16, {0, 128, 129, 32, 32, 32}, kChord},
    {"held-44100-1-no-decay", 44100, 1, {9, 56, 40, 128, 128, 32}, kHeld},
    {"held-96000-2", 96000, 2, {127, 128, 129, 1, 20, 127}, kHeld},
    {"held-192000-3", 192000, 3, {64, 96, 100, 77, 0, 0}, kHeld},
    {"sweep-48000-16", 48000, 16, {1, 3, 129, 32, 32, 32}, kSweep},
    {"sweep-22050-8", 22050, 8, {64, 127, 128, 96, 64, 16}, kSweep},
    {"sweep-192000-3", 192000, 3, {100, 32, 17, 32, 32, 32}, kSweep},
    {"sweep-8000-2", 8000, 2, {128, 0, 2, 128, 0, 127}, kSweep},
};

/* Render calls within a tick, the rest of the tick last: odd sizes cross the 8-frame chunks. */
static const int32_t kBlocks[] = {0, 1, 7, 64, 255};

static float output[kMaxTick];

static void Note(uint8_t* tracks, int32_t track, int note, int velocity, int delay) {
  tracks[kTrackBytes * track + 0] = (uint8_t)note;
  tracks[kTrackBytes * track + 1] = (uint8_t)velocity;
  tracks[kTrackBytes * track + 2] = (uint8_t)delay;
}

enum { kNone = 255 }; /* a byte the host writes where a parameter has no new value */

static void Held(int tick, uint8_t* global, uint8_t* tracks) {
  switch (tick) {
    case 0:
      Note(tracks, 0, 0x4A, 128, 0);
      break;
    case 2: /* a retrigger at the held velocity */
      Note(tracks, 0, 0x4C, kNone, 30);
      break;
    case 3:
      global[kRelease] = 90;
      break;
    case 4:
      Note(tracks, 0, kNoteOff, kNone, 64);
      break;
    case 5:
      Note(tracks, 0, 0x41, 90, 10);
      break;
    case 6:
      Note(tracks, 0, kNoteOff, kNone, 0);
      break;
    default:
      break;
  }
}

static void Chord(struct GoldenMachine* m, int tick, int32_t count, uint8_t* global,
                  uint8_t* tracks) {
  int32_t t;
  switch (tick) {
    case 0:
      for (t = 0; t < count; ++t) Note(tracks, t, kNotes[t], 128 - 7 * t, 9 * t);
      break;
    case 2:
      for (t = 0; t < count; ++t) {
        if (t % 2 == 0) {
          Note(tracks, t, kNoteOff, kNone, 5 * t);
        } else {
          Note(tracks, t, kNotes[t] + 1, kNone, kNone);
        }
      }
      break;
    case 3:
      global[kRelease] = 80;
      global[kShape] = 64;
      break;
    case 4:
      m->stopAll(m);
      for (t = 0; t < count; t += 3) Note(tracks, t, kNotes[15 - t], t == 0 ? 0 : 100, 0);
      break;
    case 5:
      m->setTrackCount(m, count / 2 > 0 ? count / 2 : 1); /* the others stop where they are */
      Note(tracks, 0, 0x5C, 128, 127);
      break;
    case 6:
      m->setTrackCount(m, count);
      global[kWaveform] = 99; /* a new wave under sounding voices */
      for (t = 1; t < count; ++t) Note(tracks, t, kNotes[t], 64 + 4 * t, 16 * (t % 8));
      break;
    case 7:
      for (t = 0; t < count; ++t) Note(tracks, t, kNoteOff, kNone, 3 * t);
      break;
    default:
      break;
  }
}

static void Sweep(int tick, int32_t count, uint8_t* global, uint8_t* tracks) {
  int32_t t;
  switch (tick) {
    case 0:
      for (t = 0; t < count; ++t) Note(tracks, t, kNotes[(t + 5) % kVoices], 100, 0);
      break;
    case 1:
      global[kShape] = 128;
      break;
    case 2:
      global[kDecay] = 0;
      break;
    case 3:
      global[kWaveform] = 99;
      break;
    case 4:
      global[kStrength] = 20;
      global[kLowpass] = 10;
      break;
    case 5:
      global[kShape] = 1;
      global[kDecay] = 128;
      break;
    case 6:
      global[kRelease] = 127;
      for (t = 0; t < count; ++t) Note(tracks, t, kNoteOff, kNone, 0);
      break;
    case 7:
      global[kRelease] = 0;
      break;
    default:
      break;
  }
}

int32_t GoldenRunCount(void) { return (int32_t)(sizeof kRuns / sizeof kRuns[0]); }

const char* GoldenRunName(int32_t run) { return kRuns[run].name; }

int GoldenPlayRun(int32_t run, struct GoldenMachine* m, struct GoldenRecord* record) {
  const struct Run* r = &kRuns[run];
  const int32_t tick = r->samplesPerSecond / kTicksPerSecond;
  int t;
  size_t b;
  GoldenBegin(record, r->name);
  if (!m->open(m, r->samplesPerSecond, tick)) return 1;
  m->setTrackCount(m, r->tracks);
  for (t = 0; t < kTicks; ++t) {
    uint8_t* global = m->globalBlock(m);
    uint8_t* tracks = m->trackBlock(m);
    int32_t left = tick;
    /* The host sets track counts and stops voices before it writes the tick's values. */
    m->clearBlocks(m);
    if (t == 0) memcpy(global, r->globals, kGlobals);
    switch (r->pattern) {
      case kHeld:
        Held(t, global, tracks);
        break;
      case kChord:
        Chord(m, t, r->tracks, global, tracks);
        break;
      case kSweep:
        Sweep(t, r->tracks, global, tracks);
        break;
    }
    m->applyParameters(m);
    for (b = 0; b <= sizeof kBlocks / sizeof kBlocks[0]; ++b) {
      const int32_t frames = b < sizeof kBlocks / sizeof kBlocks[0] ? kBlocks[b] : left;
      m->render(m, output, frames);
      GoldenAdd(record, output, frames);
      left -= frames;
    }
  }
  m->close(m);
  return 0;
}

int32_t GoldenCheckRuns(struct GoldenMachine* m, const char* path, const char* label, int print) {
  static struct GoldenRecord stored[kGoldenMaxRecords];
  struct GoldenRecord got;
  char why[256];
  int32_t count = 0, failures = 0, run, badLine = 0;
  FILE* file = fopen(path, print ? "w" : "r");
  if (file == NULL) {
    printf("FAIL %s: cannot open %s\n", label, path);
    return 1;
  }
  if (print) {
    fprintf(file,
            "# Render runs through the host's interface: run NAME FRAMES FNV-1a-64 FIRST...\n");
  } else {
    count = GoldenRead(file, stored, kGoldenMaxRecords, &badLine);
    if (count < 0) {
      printf("FAIL %s: %s:%ld is not a record\n", label, path, (long)badLine);
      fclose(file);
      return 1;
    }
  }
  for (run = 0; run < GoldenRunCount(); ++run) {
    const struct GoldenRecord* expected;
    if (GoldenPlayRun(run, m, &got) != 0) {
      printf("FAIL %s: %s: no machine\n", label, GoldenRunName(run));
      ++failures;
      continue;
    }
    if (print) {
      GoldenWrite(file, &got);
      continue;
    }
    expected = GoldenFind(stored, count, got.name);
    if (expected == NULL) {
      printf("FAIL %s: %s is not stored in %s\n", label, got.name, path);
      ++failures;
    } else if (GoldenCompare(expected, &got, why, sizeof why) != 0) {
      printf("FAIL %s: %s\n", label, why);
      ++failures;
    }
  }
  if (fclose(file) != 0) ++failures;
  if (failures > 0 && !print) printf("%s\n", GoldenPrintAdvice());
  if (print && failures == 0) printf("%s: wrote %s\n", label, path);
  return failures;
}
