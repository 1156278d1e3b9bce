// Songs for the web page: the renderer's reader and tick loop, the page's sink for the samples.
#include <string>
#include <vector>

#include "exports/exports.h"
#include "song/song.h"
#include "song/song_render.h"
#include "web/web_api.h"

// The page's function that receives each block of host-unit samples.
extern "C" __attribute__((import_module("env"), import_name("vornelle_song_frames"))) void
vornelle_song_frames(const float* samples, int32_t count);

namespace {

// Longer songs would not fit the page's memory as floats (10 minutes at 192 kHz is 460 MB).
constexpr double kMaxSongSeconds = 600.0;
// As the renderer reads files: far beyond any song; keeps a wrong file from filling memory.
constexpr int32_t kMaxSongBytes = int32_t{64} << 20;

// One song at a time, shared by all the calls below. What loaded holds counts as a song only while
// haveSong is true; a refused load can leave a parsed but unusable one here.
SongLoad loaded;
bool haveSong = false;
std::string problem;
int32_t tracksUsed = 0;
PlayerStats stats{};

// Keeps the reason for vornelle_song_problem and returns the failure code. A later success does
// not clear the text, and the next failure replaces it, so a pointer handed out earlier must not
// be kept.
int32_t Fail(std::string why) {
  problem = std::move(why);
  return 1;
}

}  // namespace

int32_t vornelle_song_load(const uint8_t* bytes, int32_t size, int32_t channels) {
  // The previous song goes before the new bytes are checked, so after any refusal no song is
  // loaded and vornelle_song_seconds gives 0.
  haveSong = false;
  loaded = SongLoad{};
  // The size must be checked before bytes + size is formed: a negative one would give the vector a
  // range that ends before it begins.
  if (size < 0) return Fail("not a MIDI file");
  if (size > kMaxSongBytes) return Fail("too large for a MIDI file");
  loaded = ParseSong(std::vector<uint8_t>(bytes, bytes + size), static_cast<uint16_t>(channels));
  if (!loaded.problem.empty()) return Fail(loaded.problem);
  if (loaded.song.lengthSeconds > kMaxSongSeconds) {
    return Fail("the song lasts " +
                std::to_string(static_cast<int64_t>(loaded.song.lengthSeconds)) +
                " s, longer than the page renders (600 s)");
  }
  haveSong = true;
  return 0;
}

int32_t vornelle_song_max_bytes() { return kMaxSongBytes; }

double vornelle_song_seconds() { return haveSong ? loaded.song.lengthSeconds : 0.0; }

int32_t vornelle_song_render(int32_t rate, double bpm, int32_t ticksPerBeat, double tailSeconds,
                             const uint8_t* globals) {
  if (!haveSong) return Fail("no song loaded");
  const InfoRecord* info = GetInfo();
  RenderSettings settings{};
  settings.rate = rate;
  settings.samplesPerTick = SamplesPerTick(rate, bpm, ticksPerBeat);
  settings.tailSeconds = tailSeconds;
  for (int32_t i = 0; i < kGlobalParamCount; ++i) settings.globals[i] = globals[i];
  settings.trackBlocks = info->maxTracks;
  settings.writeLog = nullptr;

  PlayerStats planned{};
  int32_t tracks = TracksNeeded(loaded.song, settings, info->params, planned);
  if (tracks > info->maxTracks) tracks = info->maxTracks;
  // The plan alone shows whether any note can sound, so a song without one is refused before a
  // machine is created.
  if (planned.played == 0) {
    return Fail("empty song: all " + std::to_string(planned.skipped) +
                " notes lie outside the machine's range C-0..B-9");
  }
  MachineBase* machine = CreateMachine();
  if (machine == nullptr) return Fail("the machine could not be created (out of memory)");
  const RenderOutcome outcome = RenderSong(
      loaded.song, settings, info->params, tracks, machine,
      [](const float* samples, int32_t count) {
        vornelle_song_frames(samples, count);
        return std::string();
      },
      nullptr);
  // Destroyed before the outcome is looked at, so a failed render frees the machine too.
  machine->Destroy(kDestroyFree);
  // Stored even when the render reports a problem; the refusals above return earlier and leave the
  // previous render's counts.
  tracksUsed = tracks;
  stats = outcome.stats;
  if (!outcome.problem.empty()) return Fail(outcome.problem);
  return 0;
}

const char* vornelle_song_problem() { return problem.c_str(); }

int32_t vornelle_song_tracks() { return tracksUsed; }

double vornelle_song_played() { return static_cast<double>(stats.played); }

double vornelle_song_skipped() { return static_cast<double>(stats.skipped); }

double vornelle_song_stolen() { return static_cast<double>(stats.stolen); }
