// The C interface's songs: a MIDI file read by the renderer's own reader and played through its
// tick loop, the samples handed to the caller's function block by block.
#include "song/song.h"

#include <new>
#include <string>
#include <vector>

#include "c_api/checks.h"
#include "c_api/problem.h"
#include "c_api/vornelle.h"
#include "exports/exports.h"
#include "song/song_render.h"

// The object behind the C interface's opaque handle: the parse result, filled once by
// vornelle_song_load, and the counts that Render overwrites.
struct VornelleSong {
  // Its problem text is empty in every handle a caller gets: vornelle_song_load deletes the song
  // otherwise.
  SongLoad loaded;
  // What the latest render counted.
  int32_t tracks;
  // Written with tracks only after RenderSong returns, so a render refused earlier leaves the
  // previous counts standing.
  PlayerStats stats;
};

namespace {

// As the renderer reads files: far beyond any song; keeps a wrong file from filling memory.
constexpr int32_t kMaxSongBytes = int32_t{64} << 20;
// Doubles as a marker: the sample callback's wrapper returns this text and Render compares the
// outcome with it, so no other render problem may use the same words.
constexpr const char* kStoppedProblem = "stopped by the frame callback";

// Stops at the first bad setting, so the problem text names that one. `globals` must hold
// kGlobalParamCount bytes.
int32_t CheckSettings(int32_t rate, double bpm, int32_t ticksPerBeat, double tailSeconds,
                      const uint8_t* globals) {
  if (rate < kMinSongRate || rate > kMaxSongRate) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "rate %d is outside %d..%d", rate, kMinSongRate,
                  kMaxSongRate);
  }
  // Written as a negated range so that NaN is refused: each comparison with NaN is false, whereas
  // `bpm < min || bpm > max` would let it through.
  if (!(bpm >= kMinSongBpm && bpm <= kMaxSongBpm)) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "bpm %g is outside %g..%g", bpm, kMinSongBpm,
                  kMaxSongBpm);
  }
  if (ticksPerBeat < kMinTicksPerBeat || ticksPerBeat > kMaxTicksPerBeat) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "ticks per beat %d is outside %d..%d", ticksPerBeat,
                  kMinTicksPerBeat, kMaxTicksPerBeat);
  }
  // Negated for NaN as above; the upper bound also refuses infinity.
  if (!(tailSeconds >= 0.0 && tailSeconds <= kMaxTailSeconds)) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "tail %g is outside 0..%g seconds", tailSeconds,
                  kMaxTailSeconds);
  }
  int32_t checked = CheckHandle(globals, "starting values");
  // The condition on `checked` keeps a NULL `globals` from being read at all, and ends the loop at
  // the first value out of range.
  for (int32_t i = 0; i < kGlobalParamCount && checked == VORNELLE_OK; ++i) {
    checked = CheckParamValue(i, globals[i]);
  }
  return checked;
}

}  // namespace

// 64 << 20 = 67,108,864 bytes, the limit vornelle_song_load enforces, so a caller can test a size
// before reading the file.
int32_t vornelle_song_max_bytes() { return kMaxSongBytes; }

// The caller owns the returned song and gives it back through vornelle_song_free; each refusal
// after the allocation deletes it here.
VornelleSong* vornelle_song_load(const uint8_t* bytes, int32_t size, int32_t channels) {
  // A negative size must go before `bytes + size` is formed below.
  if (size < 0 || size > kMaxSongBytes) {
    return RefuseNull("a MIDI file of %d bytes is outside 0..%d", size, kMaxSongBytes);
  }
  // NULL with size 0 passes: it makes an empty vector, and the verdict is left to the reader.
  if (bytes == nullptr && size > 0) return RefuseNull("no bytes (NULL) for a file of %d", size);
  // Bit c - 1 stands for channel c, so channel 10 alone is 0x200. The range check comes before the
  // narrowing to 16 bits, which would turn 0x10000 into 0.
  if (channels < 1 || channels > kAllChannels) {
    return RefuseNull("channels 0x%x: give bits 0..15 for MIDI channels 1..16, at least one",
                      static_cast<unsigned>(channels));
  }
  // The empty braces zero the track count, which is what vornelle_song_tracks reports before a
  // first render.
  VornelleSong* song = new (std::nothrow) VornelleSong{};
  if (song == nullptr) return RefuseNull("the song could not be created (out of memory)");
  // The reader's containers are the one place a refusing heap throws: it stops at this border.
  try {
    song->loaded =
        ParseSong(std::vector<uint8_t>(bytes, bytes + size), static_cast<uint16_t>(channels));
  } catch (const std::bad_alloc&) {
    delete song;
    return RefuseNull("the song could not be read (out of memory)");
  }
  if (!song->loaded.problem.empty()) {
    // The text is copied into the thread's buffer before the delete frees it. Passing it through
    // "%s" keeps a percent sign in it from being read as a format.
    RefuseNull("%s", song->loaded.problem.c_str());
    delete song;
    return nullptr;
  }
  return song;
}

void vornelle_song_free(VornelleSong* song) { delete song; }

double vornelle_song_seconds(const VornelleSong* song) {
  const int32_t checked = CheckHandle(song, "song");
  // An error code turns into a negative double here, -1 into -1.0, so callers test for a result
  // below zero.
  return checked == VORNELLE_OK ? song->loaded.song.lengthSeconds : checked;
}

namespace {

// The machine a render plays through, freed however the render ends.
struct MachineHold {
  // Null when CreateMachine fails, since the hold is built before Render tests it; hence the check
  // in the destructor.
  MachineBase* machine;
  ~MachineHold() {
    if (machine != nullptr) machine->Destroy(kDestroyFree);
  }
};

// Works in two passes: TracksNeeded plans the song and counts its playable notes, then RenderSong
// plays it on a new machine with that many tracks.
int32_t Render(VornelleSong* song, int32_t rate, double bpm, int32_t ticksPerBeat,
               double tailSeconds, const uint8_t* globals, VornelleSongFrames frames, void* user) {
  int32_t checked = CheckHandle(song, "song");
  if (checked == VORNELLE_OK)
    checked = CheckSettings(rate, bpm, ticksPerBeat, tailSeconds, globals);
  if (checked == VORNELLE_OK)
    checked = CheckHandle(reinterpret_cast<const void*>(frames), "frame callback");
  if (checked != VORNELLE_OK) return checked;

  const InfoRecord* info = GetInfo();
  RenderSettings settings{};
  settings.rate = rate;
  settings.samplesPerTick = SamplesPerTick(rate, bpm, ticksPerBeat);
  settings.tailSeconds = tailSeconds;
  for (int32_t i = 0; i < kGlobalParamCount; ++i) settings.globals[i] = globals[i];
  settings.trackBlocks = info->maxTracks;
  settings.writeLog = nullptr;

  // Kept apart from song->stats, so planning doesn't disturb the counts of the previous render.
  PlayerStats planned{};
  int32_t tracks = TracksNeeded(song->loaded.song, settings, info->params, planned);
  if (tracks > info->maxTracks) tracks = info->maxTracks;
  // Refused before a machine is created or the callback is called.
  if (planned.played == 0) {
    return Refuse(VORNELLE_ERROR_SONG,
                  "empty song: all %lld notes lie outside the machine's range C-0..B-9",
                  static_cast<long long>(planned.skipped));
  }
  const MachineHold hold{CreateMachine()};
  if (hold.machine == nullptr) {
    return Refuse(VORNELLE_ERROR_MEMORY, "the machine could not be created (out of memory)");
  }
  const RenderOutcome outcome = RenderSong(
      song->loaded.song, settings, info->params, tracks, hold.machine,
      [frames, user](const float* samples, int32_t count) {
        // Translates the C callback's answer: 0 becomes an empty text, which means go on, and
        // anything else becomes the stop marker.
        return frames(user, samples, count) == 0 ? std::string() : std::string(kStoppedProblem);
      },
      nullptr);
  // Stored before the outcome is judged, so a stopped or failed render still reports its counts.
  song->tracks = tracks;
  song->stats = outcome.stats;
  // Must precede the general test: the stop marker is a non-empty problem too and would be
  // returned as VORNELLE_ERROR_SONG.
  if (outcome.problem == kStoppedProblem)
    return Refuse(VORNELLE_ERROR_STOPPED, "%s", kStoppedProblem);
  if (!outcome.problem.empty()) return Refuse(VORNELLE_ERROR_SONG, "%s", outcome.problem.c_str());
  return VORNELLE_OK;
}

}  // namespace

int32_t vornelle_song_render(VornelleSong* song, int32_t rate, double bpm, int32_t ticksPerBeat,
                             double tailSeconds, const uint8_t* globals, VornelleSongFrames frames,
                             void* user) {
  // The song's timeline and the renderer's blocks live on the heap: a refusal stops here.
  try {
    // If this throws, unwinding destroys the machine through MachineHold before the handler runs,
    // and the song keeps its earlier counts.
    return Render(song, rate, bpm, ticksPerBeat, tailSeconds, globals, frames, user);
  } catch (const std::bad_alloc&) {
    return Refuse(VORNELLE_ERROR_MEMORY, "the song could not be rendered (out of memory)");
  }
}

int32_t vornelle_song_tracks(const VornelleSong* song) {
  const int32_t checked = CheckHandle(song, "song");
  return checked == VORNELLE_OK ? song->tracks : checked;
}

double vornelle_song_played(const VornelleSong* song) {
  const int32_t checked = CheckHandle(song, "song");
  return checked == VORNELLE_OK ? static_cast<double>(song->stats.played) : checked;
}

double vornelle_song_skipped(const VornelleSong* song) {
  const int32_t checked = CheckHandle(song, "song");
  return checked == VORNELLE_OK ? static_cast<double>(song->stats.skipped) : checked;
}

double vornelle_song_stolen(const VornelleSong* song) {
  const int32_t checked = CheckHandle(song, "song");
  return checked == VORNELLE_OK ? static_cast<double>(song->stats.stolen) : checked;
}

// These counts come from loading, so they are available before any render.
double vornelle_song_left_out(const VornelleSong* song, int32_t what) {
  const int32_t checked = CheckHandle(song, "song");
  if (checked != VORNELLE_OK) return checked;
  const Song& read = song->loaded.song;
  switch (what) {
    case VORNELLE_LEFT_OUT_NOTES:
      return static_cast<double>(read.excludedNotes);
    case VORNELLE_LEFT_OUT_PITCH_BENDS:
      return static_cast<double>(read.pitchBends);
    case VORNELLE_LEFT_OUT_PROGRAM_CHANGES:
      return static_cast<double>(read.programChanges);
    case VORNELLE_LEFT_OUT_AFTERTOUCH:
      return static_cast<double>(read.aftertouch);
    default:
      // The range in the text relies on the codes being contiguous, with notes first and
      // aftertouch last.
      return Refuse(VORNELLE_ERROR_ARGUMENT, "left-out count %d is outside %d..%d", what,
                    VORNELLE_LEFT_OUT_NOTES, VORNELLE_LEFT_OUT_AFTERTOUCH);
  }
}
