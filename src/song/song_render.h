// Plays a song through a machine as the host does: tick by tick, the player's writes into the
// parameter blocks (no-value markers wherever nothing changed), ApplyParameters, then Render in
// host blocks of at most 256 frames, and after the song's end on until Render reports silence.
// One loop in pull form (SongPlayer, for the C interface's players) and the push form over it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dsp/render_constants.h"
#include "host/host_types.h"
#include "host/machine_base.h"
#include "player/note_player.h"
#include "song/song.h"

constexpr int32_t kHostBlockFrames = 256;

// The settings every front end accepts for a song: the rates a host offers, the tempos and tick
// lengths a tracker song uses, and a tail that stops a voice that never fades.
constexpr int32_t kMinSongRate = kLowestRate;
constexpr int32_t kMaxSongRate = 192000;
constexpr double kMinSongBpm = 16.0;
constexpr double kMaxSongBpm = 500.0;
constexpr int32_t kMinTicksPerBeat = 1;
constexpr int32_t kMaxTicksPerBeat = 32;
constexpr double kMaxTailSeconds = 600.0;

// What a render takes when a front end is given nothing else (the renderer's option defaults,
// the C interface's default settings): CD rate, a tracker's 125 bpm at 4 ticks to a beat, ten
// seconds of tail for the releases, and a longest song of four hours (a song of days would
// fill a disk: 13.6 hours at these defaults are 4.3 GB; one of years would never end).
constexpr int32_t kDefaultSongRate = 44100;
constexpr double kDefaultSongBpm = 125.0;
constexpr int32_t kDefaultTicksPerBeat = 4;
constexpr double kDefaultTailSeconds = 10.0;
constexpr double kDefaultMaxLengthSeconds = 4.0 * 3600.0;

struct RenderSettings {
  int32_t rate;            // output samples per second
  int32_t samplesPerTick;  // the host tick, in output frames
  double tailSeconds;      // most rendering after the song's end while voices still sound
  uint8_t globals[kGlobalParamCount];  // Waveform .. Release at the start of the song
  int32_t trackBlocks;  // track blocks the machine embeds (its most tracks), all written
  FILE* writeLog;       // each tick's track writes are listed here when not null (write_log.h)
};

// rate * 60 / (bpm * ticksPerBeat), rounded to whole frames (the host's tick is an integer).
int32_t SamplesPerTick(int32_t rate, double bpm, int32_t ticksPerBeat);

// How many tracks the song needs: the most notes held or ending within one tick when played
// on all 16 (at least 1). `stats` receives what that play counted (notes played, skipped).
// `stop` (may be null) is polled as it goes; once it is set this returns 0, which the caller
// reports as "interrupted". Ticks in which nothing can change are skipped, so the time this
// takes follows the song's events, not its length.
int32_t TracksNeeded(const Song& song, const RenderSettings& settings,
                     const ParameterSpec* const* params, PlayerStats& stats,
                     const volatile int* stop = nullptr);

struct RenderOutcome {
  std::string problem;  // from the sink, or "interrupted"
  int64_t frames = 0;
  PlayerStats stats{};
};

// Receives host-unit samples; returns "" or a problem that stops the render.
using FrameSink = std::function<std::string(const float* samples, int32_t count)>;

// A song event placed on the output frame where it plays.
struct SongTimedEvent {
  int64_t frame;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};

// The tick loop's state between two host blocks: a render the caller pulls from. It keeps the
// machine's timing record, which the machine points to, so it stays where Start was called.
class SongPlayer {
 public:
  // `machine` is fresh from CreateMachine; this sets its timing, Initialise and SetTrackCount.
  // The timeline is the one allocation (std::bad_alloc when the heap refuses); the blocks
  // allocate nothing.
  void Start(const Song& song, const RenderSettings& settings, const ParameterSpec* const* params,
             int32_t tracks, MachineBase* machine);
  // The next host block, 1..kHostBlockFrames frames in host units, into `out` (room for
  // kHostBlockFrames); 0 once the render has ended.
  int32_t NextBlock(float* out);
  // Up to `frames` frames, each host sample times `scale`, the blocks cut where the caller's
  // reads end; fewer only at the end, 0 once ended.
  int64_t Read(float* out, int64_t frames, float scale);

  bool Ended() const { return ended_ && keptCount_ == 0; }
  // Frames given out so far (by NextBlock, or by Read), and the most the render can give: the
  // song's end plus the tail.
  int64_t Frames() const { return position_ - keptCount_; }
  int64_t Bound() const { return capFrame_; }
  const PlayerStats& Stats() const { return player_.stats; }

 private:
  void BeginTick();

  std::vector<SongTimedEvent> events_;
  int64_t endFrame_ = 0;
  int64_t capFrame_ = 0;
  RenderSettings settings_{};
  int32_t tracks_ = 0;
  MachineBase* machine_ = nullptr;
  HostTiming timing_{};
  NotePlayer player_;
  size_t next_ = 0;       // the first event not yet played
  int64_t tick_ = 0;      // the tick the next block lies in
  int32_t inTick_ = 0;    // frames of that tick already rendered
  int64_t position_ = 0;  // frames rendered
  bool ended_ = false;
  // The rest of a block that a Read did not take, for the next Read.
  float kept_[kHostBlockFrames];
  int32_t keptFrom_ = 0;
  int32_t keptCount_ = 0;
};

// The push form: `machine` as for SongPlayer::Start, each block handed to `sink`. `stop` is
// polled between blocks (set by a signal handler). However it ends, the outcome holds the
// frames handed over and what the player counted up to there.
RenderOutcome RenderSong(const Song& song, const RenderSettings& settings,
                         const ParameterSpec* const* params, int32_t tracks, MachineBase* machine,
                         const FrameSink& sink, const volatile int* stop);
