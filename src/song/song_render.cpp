// Plays a song through a machine as the host does, tick by tick.
#include "song/song_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "player/midi_mapping.h"
#include "song/write_log.h"

namespace {

constexpr double kSecondsPerMinute = 60.0;

struct TimedEvent {
  int64_t frame;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};

// The song's events placed on output frames, and the frame where the song ends.
struct Timeline {
  std::vector<TimedEvent> events;
  int64_t endFrame;
};

int64_t FrameAt(double seconds, int32_t rate) { return std::llround(seconds * rate); }

Timeline Place(const Song& song, int32_t rate) {
  Timeline t;
  t.events.reserve(song.events.size());
  for (const SongEvent& e : song.events) {
    t.events.push_back(TimedEvent{FrameAt(e.seconds, rate), e.status, e.data1, e.data2});
  }
  t.endFrame = FrameAt(song.lengthSeconds, rate);
  if (!t.events.empty() && t.events.back().frame > t.endFrame) t.endFrame = t.events.back().frame;
  return t;
}

// The player's share of one tick: the events that fall inside it, each at its offset, and the
// release of every held note when the song ends inside it.
void PlayTick(const Timeline& line, size_t& next, int64_t tick, int32_t samplesPerTick,
              NotePlayer& player) {
  const int64_t start = tick * samplesPerTick;
  const int64_t end = start + samplesPerTick;
  for (; next < line.events.size() && line.events[next].frame < end; ++next) {
    const TimedEvent& e = line.events[next];
    player.Message(e.status, e.data1, e.data2, e.frame - start);
  }
  if (line.endFrame >= start && line.endFrame < end) player.ReleaseAll(line.endFrame - start);
}

void StartTick(NotePlayer& player, int64_t tick, const RenderSettings& settings) {
  player.BeginTick();
  if (tick == 0) {
    for (int32_t i = 0; i < kGlobalParamCount; ++i) player.SetGlobal(i, settings.globals[i]);
  }
}

}  // namespace

int32_t SamplesPerTick(int32_t rate, double bpm, int32_t ticksPerBeat) {
  return static_cast<int32_t>(std::llround(rate * kSecondsPerMinute / (bpm * ticksPerBeat)));
}

int32_t TracksNeeded(const Song& song, const RenderSettings& settings,
                     const ParameterSpec* const* params, PlayerStats& stats,
                     const volatile int* stop) {
  const Timeline line = Place(song, settings.rate);
  NotePlayer player;
  player.Init(params, kVoices, settings.samplesPerTick, kGeneralMidiVolume);
  size_t next = 0;
  const int64_t endTick = line.endFrame / settings.samplesPerTick;
  const int64_t lastTick = endTick + 1;
  for (int64_t tick = 0; tick <= lastTick; ++tick) {
    if (stop != nullptr && *stop) return 0;
    StartTick(player, tick, settings);
    PlayTick(line, next, tick, settings.samplesPerTick, player);
    // With no note off waiting, the ticks before the next event (or the song's end) write
    // nothing and hold no more tracks than this one: go straight to that tick.
    if (player.OffsWaiting()) continue;
    int64_t due = lastTick;
    if (next < line.events.size())
      due = std::min(due, line.events[next].frame / settings.samplesPerTick);
    if (endTick > tick) due = std::min(due, endTick);
    if (due > tick + 1) tick = due - 1;
  }
  stats = player.stats;
  return stats.peakTracks < 1 ? 1 : stats.peakTracks;
}

RenderOutcome RenderSong(const Song& song, const RenderSettings& settings,
                         const ParameterSpec* const* params, int32_t tracks, MachineBase* machine,
                         const FrameSink& sink, const volatile int* stop) {
  RenderOutcome out;
  const Timeline line = Place(song, settings.rate);
  const int64_t capFrame = line.endFrame + std::llround(settings.tailSeconds * settings.rate);

  // The host owns the timing record; the machine keeps a pointer to it.
  HostTiming timing{};
  timing.samplesPerSecond = settings.rate;
  timing.samplesPerTick = settings.samplesPerTick;
  machine->timing = &timing;
  machine->Initialise(0);
  machine->SetTrackCount(tracks);

  NotePlayer player;
  player.Init(params, tracks, settings.samplesPerTick, kGeneralMidiVolume);
  size_t next = 0;
  float buffer[kHostBlockFrames];
  int64_t position = 0;
  for (int64_t tick = 0;; ++tick) {
    StartTick(player, tick, settings);
    PlayTick(line, next, tick, settings.samplesPerTick, player);
    *machine->globalParams = player.global;
    // Every block, the unused tracks' too, carries this tick's values or its markers.
    const int32_t blocks = settings.trackBlocks < kVoices ? settings.trackBlocks : kVoices;
    for (int32_t t = 0; t < blocks; ++t) machine->trackParams[t] = player.tracks[t];
    if (settings.writeLog != nullptr) {
      std::fputs(WriteLogLines(player.tracks, tracks, tick, settings.samplesPerTick, settings.rate)
                     .c_str(),
                 settings.writeLog);
    }
    machine->ApplyParameters();

    for (int32_t done = 0; done < settings.samplesPerTick;) {
      if (stop != nullptr && *stop) {
        out.problem = "interrupted";
        out.frames = position;
        out.stats = player.stats;
        return out;
      }
      int64_t n = settings.samplesPerTick - done;
      if (n > kHostBlockFrames) n = kHostBlockFrames;
      if (n > capFrame - position) n = capFrame - position;
      const int64_t blockStart = position;
      const bool sounding = n > 0 && machine->Render(buffer, static_cast<int32_t>(n), 0);
      if (n > 0) {
        out.problem = sink(buffer, static_cast<int32_t>(n));
        if (!out.problem.empty()) return out;
      }
      position += n;
      done += static_cast<int32_t>(n);
      const bool afterEnd = blockStart >= line.endFrame && next == line.events.size();
      if (position >= capFrame || (afterEnd && !sounding && !player.OffsWaiting())) {
        out.frames = position;
        out.stats = player.stats;
        return out;
      }
    }
  }
}
