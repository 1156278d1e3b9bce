// The machine played live: one instance with its own timing, note player and pitch scale.
#include "live/live_machine.h"

#include <new>

#include "dsp/render_constants.h"
#include "exports/exports.h"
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
  // The machine holds no wave until its parameters arrive: the defaults go with the first
  // render, unless a control replaces them before it.
  for (int32_t i = 0; i < kGlobalParamCount; ++i) SetControl(i, kParamSpecs[i].defaultValue);
}

void LiveMachine::SetControl(int32_t index, int32_t value) {
  if (index < 0 || index >= kGlobalParamCount) return;
  const ParameterSpec& param = kParamSpecs[index];
  const int32_t v =
      value < param.minValue ? param.minValue : (value > param.maxValue ? param.maxValue : value);
  player_.SetGlobal(index, static_cast<uint8_t>(v));
}

bool LiveMachine::Midi(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset) {
  // A message the player ignores needs no place in the queue.
  if (EffectOf(status, data1, data2) == MessageEffect::kNone) return true;
  if (!soundControllers_ && (status & kStatusKindMask) == kControllerStatus &&
      SoundControllerParam(data1) >= 0) {
    return true;
  }
  // With nothing queued before it, a message at the start of the next Render acts as it would
  // there: the player takes it now.
  if (queued_ == 0 && offset <= 0) {
    player_.Message(status, data1, data2, 0);
    return true;
  }
  if (queued_ == kLiveQueueLength) return false;
  queue_[queued_++] = LiveMessage{offset, status, data1, data2};
  return true;
}

void LiveMachine::StopAll() {
  for (int32_t i = 0; i < queued_; ++i) {
    player_.Message(queue_[i].status, queue_[i].data1, queue_[i].data2, 0);
  }
  queued_ = 0;
  player_.ReleaseAll(0);
  HandOver();
  // The machine's own stop also ends a note still counting down its Delay.
  machine_->StopAll();
}

bool LiveMachine::Render(float* out, int32_t frames, float scale) {
  if (frames < 0) frames = 0;
  bool sounding = false;
  int32_t done = 0;
  for (int32_t i = 0; i < queued_; ++i) {
    const LiveMessage& m = queue_[i];
    // Only a message that changes the sound at once splits the render: the rest leave the
    // sound as it would be, and later notes see them because they are taken in order.
    if (EffectOf(m.status, m.data1, m.data2) == MessageEffect::kNow) {
      const int32_t at = m.offset <= done ? done : (m.offset >= frames ? frames : m.offset);
      RenderSpan(out == nullptr ? nullptr : out + done, at - done, scale, sounding);
      done = at;
    }
    player_.Message(m.status, m.data1, m.data2, 0);
  }
  queued_ = 0;
  if (frames > done)
    RenderSpan(out == nullptr ? nullptr : out + done, frames - done, scale, sounding);
  return sounding;
}

const char* LiveMachine::ValueText(int32_t index, int32_t value) {
  return machine_->ValueText(index, value);
}

void LiveMachine::HandOver() {
  *machine_->globalParams = player_.global;
  for (int32_t t = 0; t < kVoices; ++t) machine_->trackParams[t] = player_.tracks[t];
  machine_->ApplyParameters();
  player_.BeginTick();
}

// The writes handed over before each piece. A note that ended in the stretch it started in
// gets its note off one 8-frame chunk later, so it sounds for that chunk.
void LiveMachine::RenderSpan(float* out, int32_t frames, float scale, bool& sounding) {
  for (int32_t done = 0; done < frames;) {
    const bool offsWaiting = player_.OffsWaiting();
    HandOver();
    const int32_t left = frames - done;
    const int32_t n = offsWaiting && left > kChunkFrames ? kChunkFrames : left;
    RenderPiece(out == nullptr ? nullptr : out + done, n, scale, sounding);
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
