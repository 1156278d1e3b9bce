// Plays a song through a machine as the host does, tick by tick.
#include "song/song_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "player/midi_mapping.h"
#include "song/write_log.h"

namespace {

constexpr double kSecondsPerMinute = 60.0;

// The song's events placed on output frames, and the frame where the song ends.
struct Timeline {
  std::vector<SongTimedEvent> events;
  int64_t endFrame;
};

int64_t FrameAt(double seconds, int32_t rate) { return std::llround(seconds * rate); }

Timeline Place(const Song& song, int32_t rate) {
  Timeline t;
  t.events.reserve(song.events.size());
  for (const SongEvent& e : song.events) {
    t.events.push_back(SongTimedEvent{FrameAt(e.seconds, rate), e.status, e.data1, e.data2});
  }
  t.endFrame = FrameAt(song.lengthSeconds, rate);
  if (!t.events.empty() && t.events.back().frame > t.endFrame) t.endFrame = t.events.back().frame;
  return t;
}

// The player's share of one tick: the events that fall inside it, each at its offset, and the
// release of every held note when the song ends inside it.
void PlayTick(const std::vector<SongTimedEvent>& events, int64_t endFrame, size_t& next,
              int64_t tick, int32_t samplesPerTick, NotePlayer& player) {
  const int64_t start = tick * samplesPerTick;
  const int64_t end = start + samplesPerTick;
  for (; next < events.size() && events[next].frame < end; ++next) {
    const SongTimedEvent& e = events[next];
    player.Message(e.status, e.data1, e.data2, e.frame - start);
  }
  if (endFrame >= start && endFrame < end) player.ReleaseAll(endFrame - start);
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
    PlayTick(line.events, line.endFrame, next, tick, settings.samplesPerTick, player);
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

void SongPlayer::Start(const Song& song, const RenderSettings& settings,
                       const ParameterSpec* const* params, int32_t tracks, MachineBase* machine) {
  Timeline line = Place(song, settings.rate);
  events_ = std::move(line.events);
  endFrame_ = line.endFrame;
  capFrame_ = endFrame_ + std::llround(settings.tailSeconds * settings.rate);
  settings_ = settings;
  tracks_ = tracks;
  machine_ = machine;

  // The host owns the timing record; the machine keeps a pointer to it.
  timing_ = HostTiming{};
  timing_.samplesPerSecond = settings.rate;
  timing_.samplesPerTick = settings.samplesPerTick;
  machine_->timing = &timing_;
  machine_->Initialise(0);
  machine_->SetTrackCount(tracks);

  player_.Init(params, tracks, settings.samplesPerTick, kGeneralMidiVolume);
  next_ = 0;
  tick_ = 0;
  inTick_ = 0;
  position_ = 0;
  ended_ = false;
  keptFrom_ = 0;
  keptCount_ = 0;
}

void SongPlayer::BeginTick() {
  StartTick(player_, tick_, settings_);
  PlayTick(events_, endFrame_, next_, tick_, settings_.samplesPerTick, player_);
  *machine_->globalParams = player_.global;
  // Every block, the unused tracks' too, carries this tick's values or its markers.
  const int32_t blocks = settings_.trackBlocks < kVoices ? settings_.trackBlocks : kVoices;
  for (int32_t t = 0; t < blocks; ++t) machine_->trackParams[t] = player_.tracks[t];
  if (settings_.writeLog != nullptr) {
    std::fputs(
        WriteLogLines(player_.tracks, tracks_, tick_, settings_.samplesPerTick, settings_.rate)
            .c_str(),
        settings_.writeLog);
  }
  machine_->ApplyParameters();
}

int32_t SongPlayer::NextBlock(float* out) {
  if (ended_) return 0;
  if (inTick_ == 0) BeginTick();
  int64_t n = settings_.samplesPerTick - inTick_;
  if (n > kHostBlockFrames) n = kHostBlockFrames;
  if (n > capFrame_ - position_) n = capFrame_ - position_;
  const int64_t blockStart = position_;
  const bool sounding = n > 0 && machine_->Render(out, static_cast<int32_t>(n), 0);
  position_ += n;
  inTick_ += static_cast<int32_t>(n);
  if (inTick_ >= settings_.samplesPerTick) {
    inTick_ = 0;
    ++tick_;
  }
  // The tail ends at the first silent block after the song's last event with no note off
  // still to come, or at the cap.
  const bool afterEnd = blockStart >= endFrame_ && next_ == events_.size();
  if (position_ >= capFrame_ || (afterEnd && !sounding && !player_.OffsWaiting())) ended_ = true;
  return static_cast<int32_t>(n);
}

int64_t SongPlayer::Read(float* out, int64_t frames, float scale) {
  int64_t done = 0;
  while (done < frames) {
    if (keptCount_ == 0) {
      keptFrom_ = 0;
      keptCount_ = NextBlock(kept_);
      if (keptCount_ == 0) break;
    }
    const int64_t n = frames - done < keptCount_ ? frames - done : keptCount_;
    for (int64_t i = 0; i < n; ++i) out[done + i] = kept_[keptFrom_ + i] * scale;
    keptFrom_ += static_cast<int32_t>(n);
    keptCount_ -= static_cast<int32_t>(n);
    done += n;
  }
  return done;
}

RenderOutcome RenderSong(const Song& song, const RenderSettings& settings,
                         const ParameterSpec* const* params, int32_t tracks, MachineBase* machine,
                         const FrameSink& sink, const volatile int* stop) {
  RenderOutcome out;
  // Kept off the stack: the player holds a block of samples besides its timeline.
  auto player = std::make_unique<SongPlayer>();
  player->Start(song, settings, params, tracks, machine);
  float buffer[kHostBlockFrames];
  for (;;) {
    if (stop != nullptr && *stop) {
      out.problem = "interrupted";
      break;
    }
    const int32_t n = player->NextBlock(buffer);
    if (n == 0) break;
    out.problem = sink(buffer, n);
    if (!out.problem.empty()) break;
  }
  out.frames = player->Frames();
  out.stats = player->Stats();
  return out;
}
