// The C interface's song players: the renderer's tick loop in pull form, the caller taking the
// samples in reads of any size; the same samples and length as the push form.
#include <new>
#include <utility>
#include <vector>

#include "c_api/checks.h"
#include "c_api/problem.h"
#include "c_api/song_settings.h"
#include "c_api/vornelle.h"
#include "exports/exports.h"
#include "song/song.h"
#include "song/song_render.h"

namespace {}  // namespace

// Owns what one playback needs. The destructor's body runs before the members are destroyed, so
// the machine goes while `render` still exists, and `render` must not need the machine in its own
// destructor.
struct VornellePlayer {
  Song song;  // its counts and length; its events live on in the render's timeline
  int32_t tracks = 0;
  // Null until Open has created the machine; the destructor tests for that, so a half-built player
  // can be deleted.
  MachineBase* machine = nullptr;
  SongPlayer render;

  ~VornellePlayer() {
    if (machine != nullptr) machine->Destroy(kDestroyFree);
  }
};

namespace {

// The reader's counts follow the render's, in the order of the song's left-out counts.
constexpr int32_t kFirstLeftOut = VORNELLE_COUNT_LEFT_OUT_NOTES;
// vornelle_player_count turns a public count into a left-out index by subtracting kFirstLeftOut.
// These asserts stop the build if either list is reordered, which would otherwise return one count
// under another's name.
static_assert(VORNELLE_COUNT_PITCH_BENDS - kFirstLeftOut == VORNELLE_LEFT_OUT_PITCH_BENDS);
static_assert(VORNELLE_COUNT_PROGRAM_CHANGES - kFirstLeftOut == VORNELLE_LEFT_OUT_PROGRAM_CHANGES);
static_assert(VORNELLE_COUNT_AFTERTOUCH - kFirstLeftOut == VORNELLE_LEFT_OUT_AFTERTOUCH);
static_assert(VORNELLE_LEFT_OUT_NOTES == 0);

// Works from checks through parsing and planning to allocation. Failures before the player exists
// have nothing to free by hand; later ones delete the player, which takes the machine with it. A
// std::bad_alloc is left to vornelle_player_open.
VornellePlayer* Open(const uint8_t* bytes, int32_t size, const VornelleSongSettings* given,
                     int32_t* error) {
  VornelleSongSettings settings;
  int32_t checked = CheckSongBytes(bytes, size);
  if (checked == VORNELLE_OK) checked = TakeSongSettings(given, settings);
  if (checked != VORNELLE_OK) return FailOpen(error, checked);
  // The reader gets its own copy of the bytes. Building it from `bytes + size` relies on
  // CheckSongBytes having passed.
  SongLoad loaded = ParseSong(std::vector<uint8_t>(bytes, bytes + size),
                              static_cast<uint16_t>(settings.channels));
  if (!loaded.problem.empty())
    return RefuseOpen(error, VORNELLE_ERROR_SONG, "%s", loaded.problem.c_str());
  // The limit itself is allowed: with max_seconds 600, a song of 600.0 s plays and one of 600.5 s
  // is refused before a player or machine is allocated.
  if (loaded.song.lengthSeconds > settings.max_seconds) {
    return RefuseOpen(error, VORNELLE_ERROR_SONG,
                      "the song lasts %.3f s, longer than max_seconds %g",
                      loaded.song.lengthSeconds, settings.max_seconds);
  }
  RenderSettings render;
  int32_t tracks = 0;
  // Planning reads the loaded song, so it must come before the move into the player below.
  checked = PlanRender(loaded.song, settings, render, tracks);
  if (checked != VORNELLE_OK) return FailOpen(error, checked);

  VornellePlayer* player = new (std::nothrow) VornellePlayer;
  if (player == nullptr) {
    return RefuseOpen(error, VORNELLE_ERROR_MEMORY,
                      "the player could not be created (out of memory)");
  }
  player->song = std::move(loaded.song);
  player->tracks = tracks;
  // Stored in the player at once, so from here deleting the player also releases the machine.
  player->machine = CreateSongMachine();
  if (player->machine == nullptr) {
    delete player;
    return RefuseOpen(error, VORNELLE_ERROR_MEMORY,
                      "the machine could not be created (out of memory)");
  }
  try {
    // Start is given the player's own song, not `loaded.song`, which has been moved from by now.
    player->render.Start(player->song, render, GetInfo()->params, tracks, player->machine);
  } catch (const std::bad_alloc&) {
    // `player` is a raw pointer with no other owner, so it is deleted here before the exception
    // goes on to the handler that reports it.
    delete player;
    throw;
  }
  // Swapping with an empty temporary gives the events' memory back, where clear() would keep the
  // capacity. It must follow Start, which reads the events; the counts and length in `song` stay
  // for later calls.
  std::vector<SongEvent>().swap(player->song.events);
  return Opened(error, player);
}

}  // namespace

VornellePlayer* vornelle_player_open(const uint8_t* bytes, int32_t size,
                                     const VornelleSongSettings* settings, int32_t* error) {
  // The reader's containers and the timeline are where a refusing heap throws: it stops here.
  try {
    return Open(bytes, size, settings, error);
  } catch (const std::bad_alloc&) {
    return RefuseOpen(error, VORNELLE_ERROR_MEMORY, "the song could not be read (out of memory)");
  }
}

void vornelle_player_close(VornellePlayer* player) { delete player; }

int64_t vornelle_player_bound(const VornellePlayer* player) {
  const int32_t checked = CheckHandle(player, "player");
  // The error code comes back in place of the bound, widened to 64 bits.
  return checked == VORNELLE_OK ? player->render.Bound() : checked;
}

int64_t vornelle_player_read(VornellePlayer* player, float* out, int64_t frames) {
  int32_t checked = CheckHandle(player, "player");
  if (checked == VORNELLE_OK) checked = CheckOutput(out, frames);
  if (checked != VORNELLE_OK) return checked;
  // kUnitScale brings host units to 1.0 at full scale: a sample of 16384 is written as 0.5. A null
  // `out` gets this far with 0 frames.
  return player->render.Read(out, frames, kUnitScale);
}

int64_t vornelle_player_frames(const VornellePlayer* player) {
  const int32_t checked = CheckHandle(player, "player");
  return checked == VORNELLE_OK ? player->render.Frames() : checked;
}

double vornelle_player_seconds(const VornellePlayer* player) {
  const int32_t checked = CheckHandle(player, "player");
  // An error code is converted to double here, so callers compare the result with the codes as a
  // number.
  return checked == VORNELLE_OK ? player->song.lengthSeconds : checked;
}

double vornelle_player_count(const VornellePlayer* player, int32_t what) {
  const int32_t checked = CheckHandle(player, "player");
  if (checked != VORNELLE_OK) return checked;
  const PlayerStats& stats = player->render.Stats();
  switch (what) {
    case VORNELLE_COUNT_TRACKS:
      return player->tracks;
    case VORNELLE_COUNT_PLAYED:
      return static_cast<double>(stats.played);
    case VORNELLE_COUNT_SKIPPED:
      return static_cast<double>(stats.skipped);
    case VORNELLE_COUNT_STOLEN:
      return static_cast<double>(stats.stolen);
    case VORNELLE_COUNT_LEFT_OUT_NOTES:
    case VORNELLE_COUNT_PITCH_BENDS:
    case VORNELLE_COUNT_PROGRAM_CHANGES:
    case VORNELLE_COUNT_AFTERTOUCH:
      // The subtraction gives the left-out index the asserts above hold in step:
      // VORNELLE_COUNT_LEFT_OUT_NOTES becomes 0, the index of the left-out notes.
      return SongLeftOut(player->song, what - kFirstLeftOut);
    default:
      return Refuse(VORNELLE_ERROR_ARGUMENT, "count %d is outside %d..%d", what,
                    VORNELLE_COUNT_TRACKS, VORNELLE_COUNT_AFTERTOUCH);
  }
}
