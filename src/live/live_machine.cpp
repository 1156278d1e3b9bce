// The machine played live: one instance with its own timing, note player and pitch scale.
#include "live/live_machine.h"

#include <new>

#include "dsp/render_constants.h"
#include "exports/exports.h"
#include "live/control_value.h"
#include "machine/machine.h"
#include "machine/param_table.h"
#include "player/midi_mapping.h"

namespace {
// A live instrument leaves the level to its player: channel volume starts at its top, so a
// note plays at its own velocity until a volume or expression message says otherwise.
constexpr uint8_t kLiveStartVolume = kMidiDataMax;
}  // namespace

bool LiveMachine::Create(int32_t sampleRate, bool soundControllers) {
  if (sampleRate < kLiveLowestRate || sampleRate > kLiveHighestRate) return false;
  soundControllers_ = soundControllers;
  machine_ = static_cast<Machine*>(CreateMachine());
  if (machine_ == nullptr) return false;
  timing_ = HostTiming{0, 0, sampleRate, kLiveSamplesPerTick};
  Start();
  return true;
}

void LiveMachine::Destroy() {
  if (machine_ == nullptr) return;
  machine_->Destroy(kDestroyFree);
  machine_ = nullptr;
}

void LiveMachine::Restart() {
  // Destroy without bit 0 ends the object and keeps its storage for the fresh one.
  machine_->Destroy(0);
  new (static_cast<void*>(machine_)) Machine();
  Start();
}

void LiveMachine::Start() {
  machine_->timing = &timing_;
  machine_->UseOwnPhaseScale();
  machine_->Initialise(0);
  machine_->SetTrackCount(kVoices);
  player_.Init(GetInfo()->params, kVoices, timing_.samplesPerTick, kLiveStartVolume);
  queued_ = 0;
  refused_ = false;
  for (int32_t& due : offDue_) due = 0;
  // The machine holds no wave until its parameters arrive: the defaults go with the first
  // render, unless a control replaces them before it.
  for (int32_t i = 0; i < kGlobalParamCount; ++i) SetControl(i, kParamSpecs[i].defaultValue);
}

void LiveMachine::SetControl(int32_t index, int32_t value) {
  if (index < 0 || index >= kGlobalParamCount) return;
  player_.SetGlobal(index, static_cast<uint8_t>(HeldToRange(value, kParamSpecs[index])));
}

bool LiveMachine::Midi(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset) {
  // A message the player ignores needs no place in the queue.
  if (EffectOf(status, data1, data2) == MessageEffect::kNone) return true;
  if (!soundControllers_ && (status & kStatusKindMask) == kControllerStatus &&
      SoundControllerParam(data1) >= 0) {
    return true;
  }
  // With nothing queued before it, a message at the start of the next Render acts as it would
  // there: the player takes it now. So does a refused message given again at offset 0: the
  // caller's render stopped at its frame, and what is still queued comes later.
  const bool givenAgain = refused_;
  refused_ = false;
  if ((queued_ == 0 || givenAgain) && offset <= 0) {
    player_.Message(status, data1, data2, 0);
    return true;
  }
  if (queued_ == kLiveQueueLength) {
    refused_ = true;
    return false;
  }
  const int32_t previous = queued_ > 0 ? queue_[queued_ - 1].offset : 0;
  queue_[queued_++] = LiveMessage{offset < previous ? previous : offset, status, data1, data2};
  return true;
}

void LiveMachine::StopAll() {
  for (int32_t i = 0; i < queued_; ++i) {
    player_.Message(queue_[i].status, queue_[i].data1, queue_[i].data2, 0);
  }
  queued_ = 0;
  player_.ReleaseAll(0);
  HandOver();
  // A note that started since the last render has its note off still waiting for its chunk:
  // the machine's own stop releases it with the rest, and its off waits no longer.
  machine_->StopAll();
  for (int32_t t = 0; t < kVoices; ++t) {
    player_.WriteWaitingOff(t);
    offDue_[t] = 0;
  }
}

bool LiveMachine::Render(float* out, int32_t frames, float scale) {
  if (frames < 0) frames = 0;
  bool sounding = false;
  int32_t done = 0;
  int32_t taken = 0;
  for (; taken < queued_; ++taken) {
    const LiveMessage& m = queue_[taken];
    // A caller recovering from a full queue renders only up to the refused message's frame:
    // what is queued for later keeps its frame for the next render.
    if (refused_ && m.offset > frames) break;
    // Only a message that changes the sound at once splits the render: the rest leave the
    // sound as it would be, and later notes see them because they are taken in order.
    if (EffectOf(m.status, m.data1, m.data2) == MessageEffect::kNow) {
      const int32_t at = m.offset >= frames ? frames : m.offset;
      RenderSpan(out == nullptr ? nullptr : out + done, at - done, scale, sounding);
      done = at;
    }
    player_.Message(m.status, m.data1, m.data2, 0);
  }
  KeepMessagesPast(taken, frames);
  if (frames > done)
    RenderSpan(out == nullptr ? nullptr : out + done, frames - done, scale, sounding);
  return sounding;
}

const char* LiveMachine::ValueText(int32_t index, int32_t value) {
  return machine_->ValueText(index, value);
}

// The messages from `from` on stay queued, their offsets counted from the next render's start.
void LiveMachine::KeepMessagesPast(int32_t from, int32_t frames) {
  int32_t kept = 0;
  for (int32_t i = from; i < queued_; ++i) {
    queue_[kept] = queue_[i];
    queue_[kept].offset -= frames;
    ++kept;
  }
  queued_ = kept;
}

// A note that ended in the stretch it started in is handed over with its note off waiting:
// the off follows one 8-frame chunk later, so the note sounds for that chunk, however the
// messages after it split the render.
void LiveMachine::HandOver() {
  *machine_->globalParams = player_.global;
  for (int32_t t = 0; t < kVoices; ++t) machine_->trackParams[t] = player_.tracks[t];
  machine_->ApplyParameters();
  for (int32_t t = 0; t < kVoices; ++t) {
    const PlayerTrack& s = player_.trackUse[t];
    if (s.state == TrackState::kEnding && s.written) offDue_[t] = kChunkFrames;
  }
  player_.ClearWrites();
}

int32_t LiveMachine::FramesToNextOff() const {
  int32_t next = 0;
  for (int32_t due : offDue_) {
    if (due > 0 && (next == 0 || due < next)) next = due;
  }
  return next;
}

void LiveMachine::CountDownOffs(int32_t frames) {
  for (int32_t t = 0; t < kVoices; ++t) {
    if (offDue_[t] == 0) continue;
    offDue_[t] -= frames;
    if (offDue_[t] == 0) player_.WriteWaitingOff(t);
  }
}

// The writes handed over before each piece; a piece ends where a waiting note off is due.
void LiveMachine::RenderSpan(float* out, int32_t frames, float scale, bool& sounding) {
  for (int32_t done = 0; done < frames;) {
    HandOver();
    const int32_t left = frames - done;
    const int32_t due = FramesToNextOff();
    const int32_t n = due > 0 && due < left ? due : left;
    RenderPiece(out == nullptr ? nullptr : out + done, n, scale, sounding);
    CountDownOffs(n);
    done += n;
  }
}

// With no output the frames are still rendered, so voices, envelopes and filters move on as
// the caller's time does, and then dropped.
void LiveMachine::RenderPiece(float* out, int32_t frames, float scale, bool& sounding) {
  if (out == nullptr) {
    for (int32_t left = frames; left > 0; left -= kLiveScratchFrames) {
      const int32_t n = left < kLiveScratchFrames ? left : kLiveScratchFrames;
      sounding = machine_->Render(scratch_, n, 0) || sounding;
    }
    return;
  }
  sounding = machine_->Render(out, frames, 0) || sounding;
  if (scale != 1.0f) {
    for (int32_t i = 0; i < frames; ++i) out[i] *= scale;
  }
}
