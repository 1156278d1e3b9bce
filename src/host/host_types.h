// Host-facing records: the info record, parameter specs, parameter blocks and timing.
// Laid out word by word as the host reads them; the host addresses every field by position.
#pragma once

#include <cstddef>
#include <cstdint>

// One host word: 32 bits on the host's own platform, pointer-wide elsewhere.
using HostWord = uintptr_t;

enum ParamKind : int32_t {
  kParamNote = 0,
  kParamByte = 2,
};

struct ParameterSpec {
  int32_t kind;  // ParamKind
  const char* name;
  const char* description;
  int32_t minValue;
  int32_t maxValue;
  int32_t noneValue;  // written by the host when the parameter carries no new value
  int32_t flags;
  int32_t defaultValue;
};

struct InfoRecord {
  int32_t kind;
  int32_t version;
  int32_t flags;
  int32_t minTracks;
  int32_t maxTracks;
  int32_t globalParamCount;
  int32_t trackParamCount;
  const ParameterSpec* const* params;
  int32_t settingCount;
  const void* const* settings;
  const char* name;
  const char* shortName;
  const char* author;
  const char* commands;
  const void* extension;
};

// Parameter values, one byte each, in parameter order, no gaps: the host's blocks hold this many.
constexpr int32_t kGlobalParamCount = 6;  // Waveform, Strength, Lowpass, Shape, Decay, Release
constexpr int32_t kTrackParamCount = 3;   // Note, Velocity, Delay
constexpr int32_t kParamCount = kGlobalParamCount + kTrackParamCount;  // the info record's rows

struct GlobalParams {
  uint8_t waveform;
  uint8_t strength;
  uint8_t lowpass;
  uint8_t shape;
  uint8_t decay;
  uint8_t release;
};

struct TrackParams {
  uint8_t note;
  uint8_t velocity;
  uint8_t delay;
};

// No-value markers the host writes where a parameter has not changed.
constexpr uint8_t kNoValue = 255;
constexpr uint8_t kNoNote = 0;
constexpr uint8_t kNoteOff = 255;

// Audio samples are in host units: one voice at full level swings +-16384, and this many is
// full scale (1.0 in a float file, the 16-bit range's end).
constexpr float kFullScale = 32768.0f;

// The host's timing record. The machine reads only samplesPerSecond and samplesPerTick;
// the fields before them are the host's own.
struct HostTiming {
  int32_t hostField0;
  int32_t hostField1;
  int32_t samplesPerSecond;  // output sample rate
  int32_t samplesPerTick;    // tick length in output samples (the unit of Delay)
};

static_assert(sizeof(GlobalParams) == kGlobalParamCount);
static_assert(sizeof(TrackParams) == kTrackParamCount);
static_assert(offsetof(HostTiming, samplesPerSecond) == 8);
static_assert(offsetof(HostTiming, samplesPerTick) == 12);

// The records' byte offsets on each platform, as a host compiled from the same declarations lays
// them out: on 32-bit Windows every field is one 32-bit word; on 64-bit hosts the integers stay
// 32-bit and pointers are 8 bytes at their natural alignment, so a pointer after an odd number
// of integers follows 4 bytes of padding.
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "records laid out for 32 or 64 bits");
constexpr size_t HostOffset(size_t at32, size_t at64) { return sizeof(void*) == 4 ? at32 : at64; }

static_assert(sizeof(ParameterSpec) == HostOffset(32, 48));
static_assert(offsetof(ParameterSpec, kind) == HostOffset(0, 0));
static_assert(offsetof(ParameterSpec, name) == HostOffset(4, 8));
static_assert(offsetof(ParameterSpec, description) == HostOffset(8, 16));
static_assert(offsetof(ParameterSpec, minValue) == HostOffset(12, 24));
static_assert(offsetof(ParameterSpec, maxValue) == HostOffset(16, 28));
static_assert(offsetof(ParameterSpec, noneValue) == HostOffset(20, 32));
static_assert(offsetof(ParameterSpec, flags) == HostOffset(24, 36));
static_assert(offsetof(ParameterSpec, defaultValue) == HostOffset(28, 40));

static_assert(sizeof(InfoRecord) == HostOffset(60, 96));
static_assert(offsetof(InfoRecord, kind) == HostOffset(0, 0));
static_assert(offsetof(InfoRecord, version) == HostOffset(4, 4));
static_assert(offsetof(InfoRecord, flags) == HostOffset(8, 8));
static_assert(offsetof(InfoRecord, minTracks) == HostOffset(12, 12));
static_assert(offsetof(InfoRecord, maxTracks) == HostOffset(16, 16));
static_assert(offsetof(InfoRecord, globalParamCount) == HostOffset(20, 20));
static_assert(offsetof(InfoRecord, trackParamCount) == HostOffset(24, 24));
static_assert(offsetof(InfoRecord, params) == HostOffset(28, 32));
static_assert(offsetof(InfoRecord, settingCount) == HostOffset(32, 40));
static_assert(offsetof(InfoRecord, settings) == HostOffset(36, 48));
static_assert(offsetof(InfoRecord, name) == HostOffset(40, 56));
static_assert(offsetof(InfoRecord, shortName) == HostOffset(44, 64));
static_assert(offsetof(InfoRecord, author) == HostOffset(48, 72));
static_assert(offsetof(InfoRecord, commands) == HostOffset(52, 80));
static_assert(offsetof(InfoRecord, extension) == HostOffset(56, 88));
