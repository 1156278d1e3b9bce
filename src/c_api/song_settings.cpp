// The song settings of the C interface: defaults, ranges and checks, from the constants the
// renderer's options read.
#include "c_api/song_settings.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "c_api/checks.h"
#include "c_api/problem.h"
#include "exports/exports.h"
#include "machine/machine.h"
#include "machine/param_table.h"

namespace {

// The fields after `size`, in order: a caller's size takes those that end within it.
struct Field {
  // Counted from the start of the struct, as offsetof gives it.
  size_t offset;
  size_t bytes;
};
// Must stay in ascending offset order, because CopyFields stops at the first field that does not
// fit. A field added to the struct needs a row here, or it is never copied. The `size` member has
// no row, so each user of CopyFields decides what it holds.
constexpr Field kFields[] = {
    {offsetof(VornelleSongSettings, rate), sizeof(int32_t)},
    {offsetof(VornelleSongSettings, bpm), sizeof(double)},
    {offsetof(VornelleSongSettings, ticks_per_beat), sizeof(int32_t)},
    {offsetof(VornelleSongSettings, tail_seconds), sizeof(double)},
    {offsetof(VornelleSongSettings, channels), sizeof(int32_t)},
    {offsetof(VornelleSongSettings, globals), sizeof(uint8_t) * kGlobalParamCount},
    {offsetof(VornelleSongSettings, max_seconds), sizeof(double)},
};
// The public struct spells its array length as a literal; this ties it to the count the loops here
// index by.
static_assert(sizeof(VornelleSongSettings::globals) == kGlobalParamCount);

// Copies the fields that end within `size` bytes from `from` to `to`.
void CopyFields(const VornelleSongSettings& from, uint32_t size, VornelleSongSettings& to) {
  for (const Field& f : kFields) {
    // Where doubles are 8-byte aligned, size 20 takes rate (ends at 8), bpm (16) and
    // ticks_per_beat (20), and stops at tail_seconds, which ends at 32. Size 30 gives the same
    // result, so a field cut in half is never copied.
    if (f.offset + f.bytes > size) break;
    std::memcpy(reinterpret_cast<char*>(&to) + f.offset,
                reinterpret_cast<const char*>(&from) + f.offset, f.bytes);
  }
}

int32_t CheckSize(uint32_t size) {
  // The lower bound makes sure the size member itself is present. A struct larger than this
  // library's may carry fields it does not know, so it is refused instead of being partly ignored.
  if (size >= sizeof(uint32_t) && size <= sizeof(VornelleSongSettings)) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT, "settings of %u bytes: this library's have %u..%u", size,
                static_cast<unsigned>(sizeof(uint32_t)),
                static_cast<unsigned>(sizeof(VornelleSongSettings)));
}

int32_t CheckMaxSeconds(double seconds) {
  // NaN fails the comparison and infinity fails isfinite, so both are refused along with 0 and
  // negative lengths.
  if (seconds > 0.0 && std::isfinite(seconds)) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT, "max_seconds %g: give a number of seconds above 0",
                seconds);
}

}  // namespace

// Writes the whole struct, so the target must be full-sized; a caller's shorter one goes through
// CopyFields.
void DefaultSongSettings(VornelleSongSettings& s) {
  s.size = sizeof(VornelleSongSettings);
  s.rate = kDefaultSongRate;
  s.bpm = kDefaultSongBpm;
  s.ticks_per_beat = kDefaultTicksPerBeat;
  s.tail_seconds = kDefaultTailSeconds;
  s.channels = kDefaultChannels;
  for (int32_t i = 0; i < kGlobalParamCount; ++i) {
    s.globals[i] = static_cast<uint8_t>(kParamSpecs[i].defaultValue);
  }
  s.max_seconds = kDefaultMaxLengthSeconds;
}

// Lays the caller's fields over a full set of defaults, then checks the result. After a refusal
// `settings` may hold the rejected values, so use it only on VORNELLE_OK.
int32_t TakeSongSettings(const VornelleSongSettings* given, VornelleSongSettings& settings) {
  DefaultSongSettings(settings);
  if (given == nullptr) return VORNELLE_OK;
  // Until this passes, no member of `given` beyond its size may be read.
  int32_t checked = CheckSize(given->size);
  if (checked != VORNELLE_OK) return checked;
  CopyFields(*given, given->size, settings);
  checked = CheckRenderSettings(settings);
  if (checked == VORNELLE_OK) checked = CheckChannels(settings.channels);
  if (checked == VORNELLE_OK) checked = CheckMaxSeconds(settings.max_seconds);
  return checked;
}

int32_t CheckRenderSettings(const VornelleSongSettings& s) {
  if (s.rate < kMinSongRate || s.rate > kMaxSongRate) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "rate %d is outside %d..%d", s.rate, kMinSongRate,
                  kMaxSongRate);
  }
  // Written as a negated range so that NaN is refused: both comparisons are false for it, and a
  // plain "below or above" test would let it through.
  if (!(s.bpm >= kMinSongBpm && s.bpm <= kMaxSongBpm)) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "bpm %g is outside %g..%g", s.bpm, kMinSongBpm,
                  kMaxSongBpm);
  }
  if (s.ticks_per_beat < kMinTicksPerBeat || s.ticks_per_beat > kMaxTicksPerBeat) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "ticks per beat %d is outside %d..%d", s.ticks_per_beat,
                  kMinTicksPerBeat, kMaxTicksPerBeat);
  }
  // The same negated form, again for NaN; a tail of exactly 0 is allowed.
  if (!(s.tail_seconds >= 0.0 && s.tail_seconds <= kMaxTailSeconds)) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "tail %g is outside 0..%g seconds", s.tail_seconds,
                  kMaxTailSeconds);
  }
  int32_t checked = VORNELLE_OK;
  // Stops at the first bad parameter; otherwise a later good one would overwrite the failure code.
  for (int32_t i = 0; i < kGlobalParamCount && checked == VORNELLE_OK; ++i) {
    checked = CheckParamValue(i, s.globals[i]);
  }
  return checked;
}

int32_t CheckSongBytes(const uint8_t* bytes, int32_t size) {
  if (size < 0 || size > kMaxSongBytes) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "a MIDI file of %d bytes is outside 0..%d", size,
                  kMaxSongBytes);
  }
  // NULL with size 0 counts as an empty file and is left to the reader to judge.
  if (bytes == nullptr && size > 0) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "no bytes (NULL) for a file of %d", size);
  }
  return VORNELLE_OK;
}

int32_t CheckChannels(int32_t channels) {
  // Mask 0x8001 picks channels 1 and 16. Zero and negative values fail the lower bound; the cast
  // below shows -1 as 0xffffffff.
  if (channels >= 1 && channels <= kAllChannels) return VORNELLE_OK;
  return Refuse(VORNELLE_ERROR_ARGUMENT,
                "channels 0x%x: give bits 0..15 for MIDI channels 1..16, at least one",
                static_cast<unsigned>(channels));
}

int32_t PlanRender(const Song& song, const VornelleSongSettings& s, RenderSettings& render,
                   int32_t& tracks) {
  const InfoRecord* info = GetInfo();
  // Clears whatever the caller's struct held, so members not set below have their initial values.
  render = RenderSettings{};
  render.rate = s.rate;
  render.samplesPerTick = SamplesPerTick(s.rate, s.bpm, s.ticks_per_beat);
  render.tailSeconds = s.tail_seconds;
  for (int32_t i = 0; i < kGlobalParamCount; ++i) render.globals[i] = s.globals[i];
  render.trackBlocks = info->maxTracks;
  render.writeLog = nullptr;

  PlayerStats planned{};
  // Returns the track count and also fills `planned`, which stays local so that planning does not
  // touch the song's render counts. Both `render` and `tracks` are already written if the refusal
  // below follows.
  tracks = TracksNeeded(song, render, info->params, planned);
  if (planned.played == 0) {
    return Refuse(VORNELLE_ERROR_SONG,
                  "empty song: all %lld notes lie outside the machine's range C-0..B-9",
                  static_cast<long long>(planned.skipped));
  }
  return VORNELLE_OK;
}

MachineBase* CreateSongMachine() {
  // The downcast has no run-time check: it holds only while CreateMachine builds a Machine.
  Machine* machine = static_cast<Machine*>(CreateMachine());
  if (machine != nullptr) machine->UseOwnPhaseScale();
  return machine;
}

int32_t vornelle_song_settings_init(VornelleSongSettings* settings, uint32_t size) {
  int32_t checked = CheckHandle(settings, "settings");
  if (checked == VORNELLE_OK) checked = CheckSize(size);
  if (checked != VORNELLE_OK) return checked;
  // The defaults are made in a full-sized local first, because writing them straight into a
  // caller's shorter struct would run past its end.
  VornelleSongSettings defaults;
  DefaultSongSettings(defaults);
  CopyFields(defaults, size, *settings);
  // Set by hand, as the field table leaves it out. With size 4 this is the one member written.
  settings->size = size;
  return VORNELLE_OK;
}

int32_t vornelle_song_setting_range(int32_t what, double* lowest, double* highest) {
  // Both pointers are required, even of a caller that wants just one end of the range.
  int32_t checked = CheckHandle(lowest, "lowest");
  if (checked == VORNELLE_OK) checked = CheckHandle(highest, "highest");
  if (checked != VORNELLE_OK) return checked;
  switch (what) {
    case VORNELLE_SETTING_RATE:
      *lowest = kMinSongRate;
      *highest = kMaxSongRate;
      return VORNELLE_OK;
    case VORNELLE_SETTING_BPM:
      *lowest = kMinSongBpm;
      *highest = kMaxSongBpm;
      return VORNELLE_OK;
    case VORNELLE_SETTING_TICKS_PER_BEAT:
      *lowest = kMinTicksPerBeat;
      *highest = kMaxTicksPerBeat;
      return VORNELLE_OK;
    case VORNELLE_SETTING_TAIL_SECONDS:
      *lowest = 0.0;
      *highest = kMaxTailSeconds;
      return VORNELLE_OK;
    case VORNELLE_SETTING_MAX_SECONDS:
      // Any finite length above 0; the lowest itself is refused.
      *lowest = 0.0;
      *highest = DBL_MAX;
      return VORNELLE_OK;
    default:
      // Neither output has been written on this path.
      return Refuse(VORNELLE_ERROR_ARGUMENT, "setting %d is outside %d..%d", what,
                    VORNELLE_SETTING_RATE, VORNELLE_SETTING_MAX_SECONDS);
  }
}
