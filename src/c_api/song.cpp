// The C interface's songs: a MIDI file read by the renderer's own reader and played through its
// tick loop, the samples handed to the caller's function block by block.
#include "song/song.h"

#include <new>
#include <string>
#include <vector>

#include "c_api/checks.h"
#include "c_api/problem.h"
#include "c_api/song_settings.h"
#include "c_api/vornelle.h"
#include "exports/exports.h"
#include "song/song_render.h"

// Opens a MIDI file into a heap-allocated song, renders it on demand through a machine made for
// that one render, and answers questions about it. Opening checks the arguments, parses the bytes
// and hands the caller a pointer to free later. A render checks its settings, plans the tracks,
// then streams blocks of samples to the callback. The handle holds the parsed song and the latest
// render's counts, so the counts keep their initial values until a render has run, while the
// length and the left-out counts are there once the file is open.
struct VornelleSong {
  SongLoad loaded;
  // What the latest render counted.
  int32_t tracks;
  PlayerStats stats;
};

namespace {

// Doubles as a marker: the callback adapter in Render returns this text, and Render compares the
// outcome with it to tell a stop from a failure.
constexpr const char* kStoppedProblem = "stopped by the frame callback";

}  // namespace

int32_t vornelle_song_max_bytes() { return kMaxSongBytes; }

VornelleSong* vornelle_song_open(const uint8_t* bytes, int32_t size, int32_t channels,
                                 int32_t* error) {
  // The first failed check wins and has already set the problem text, so FailOpen adds just the
  // code.
  int32_t checked = CheckSongBytes(bytes, size);
  if (checked == VORNELLE_OK) checked = CheckChannels(channels);
  if (checked != VORNELLE_OK) return FailOpen(error, checked);
  VornelleSong* song = new (std::nothrow) VornelleSong{};
  if (song == nullptr) {
    return RefuseOpen(error, VORNELLE_ERROR_MEMORY,
                      "the song could not be created (out of memory)");
  }
  // The reader's containers are the one place a refusing heap throws: it stops at this border.
  try {
    // Size 0 passes the check even with NULL bytes; the range is then empty and the parser judges
    // an empty vector. The cast loses nothing, since CheckChannels has bounded the mask.
    song->loaded =
        ParseSong(std::vector<uint8_t>(bytes, bytes + size), static_cast<uint16_t>(channels));
  } catch (const std::bad_alloc&) {
    delete song;
    return RefuseOpen(error, VORNELLE_ERROR_MEMORY, "the song could not be read (out of memory)");
  }
  if (!song->loaded.problem.empty()) {
    // The message is formatted from text the song owns, so this must come before the delete.
    // Passing it through "%s" keeps a percent sign in it from being read as a format.
    RefuseOpen(error, VORNELLE_ERROR_SONG, "%s", song->loaded.problem.c_str());
    delete song;
    return nullptr;
  }
  return Opened(error, song);
}

VornelleSong* vornelle_song_load(const uint8_t* bytes, int32_t size, int32_t channels) {
  return vornelle_song_open(bytes, size, channels, nullptr);
}

void vornelle_song_free(VornelleSong* song) { delete song; }

double vornelle_song_seconds(const VornelleSong* song) {
  const int32_t checked = CheckHandle(song, "song");
  // A refusal's negative code is widened to double, so -1 comes back as -1.0.
  return checked == VORNELLE_OK ? song->loaded.song.lengthSeconds : checked;
}

namespace {

// The machine a render plays through, freed however the render ends.
struct MachineHold {
  MachineBase* machine;
  // Runs on every return from Render and also while an exception unwinds, so the machine is gone
  // before the caller's catch block runs. The null test is needed because the hold is built before
  // the creation result is looked at.
  ~MachineHold() {
    if (machine != nullptr) machine->Destroy(kDestroyFree);
  }
};

// Lets std::bad_alloc pass to vornelle_song_render. Nothing in the song is written until
// RenderSong has returned, so a refused or throwing render leaves the previous counts in place.
int32_t Render(VornelleSong* song, int32_t rate, double bpm, int32_t ticksPerBeat,
               double tailSeconds, const uint8_t* globals, VornelleSongFrames frames, void* user) {
  int32_t checked = CheckHandle(song, "song");
  if (checked == VORNELLE_OK) checked = CheckHandle(globals, "starting values");
  if (checked != VORNELLE_OK) return checked;
  VornelleSongSettings asked;
  // Gives the fields this call has no argument for a valid value. The channels were already
  // applied when the file was parsed.
  DefaultSongSettings(asked);
  asked.rate = rate;
  asked.bpm = bpm;
  asked.ticks_per_beat = ticksPerBeat;
  asked.tail_seconds = tailSeconds;
  // Reads kGlobalParamCount bytes; the check above can catch a NULL pointer but not a shorter
  // array.
  for (int32_t i = 0; i < kGlobalParamCount; ++i) asked.globals[i] = globals[i];
  checked = CheckRenderSettings(asked);
  if (checked == VORNELLE_OK)
    checked = CheckHandle(reinterpret_cast<const void*>(frames), "frame callback");
  if (checked != VORNELLE_OK) return checked;

  RenderSettings settings;
  int32_t tracks = 0;
  checked = PlanRender(song->loaded.song, asked, settings, tracks);
  if (checked != VORNELLE_OK) return checked;
  const MachineHold hold{CreateSongMachine()};
  if (hold.machine == nullptr) {
    return Refuse(VORNELLE_ERROR_MEMORY, "the machine could not be created (out of memory)");
  }
  const RenderOutcome outcome = RenderSong(
      song->loaded.song, settings, GetInfo()->params, tracks, hold.machine,
      [frames, user](const float* samples, int32_t count) {
        // Translates the C convention to the renderer's: 0 becomes an empty text and the render
        // goes on, while 1 or -1 both become the stop text.
        return frames(user, samples, count) == 0 ? std::string() : std::string(kStoppedProblem);
      },
      nullptr);
  // Stored before the outcome is judged, so a stopped render still reports what it played.
  song->tracks = tracks;
  song->stats = outcome.stats;
  // Must come before the general test below, which would report a stop as VORNELLE_ERROR_SONG.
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
  // A double holds whole counts exactly up to 2^53.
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

// Takes the parsed song and not a handle, so the caller does the NULL check first.
double SongLeftOut(const Song& read, int32_t what) {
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
      // For what = 4 the text reads "left-out count 4 is outside 0..3", and the code returns as
      // -1.0, which no count can equal.
      return Refuse(VORNELLE_ERROR_ARGUMENT, "left-out count %d is outside %d..%d", what,
                    VORNELLE_LEFT_OUT_NOTES, VORNELLE_LEFT_OUT_AFTERTOUCH);
  }
}

double vornelle_song_left_out(const VornelleSong* song, int32_t what) {
  const int32_t checked = CheckHandle(song, "song");
  return checked == VORNELLE_OK ? SongLeftOut(song->loaded.song, what) : checked;
}
