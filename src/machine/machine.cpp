// The machine's lifecycle: construction, Initialise, track count, StopAll, About, Destroy.
#include "machine/machine.h"

#include <new>

#include "dsp/envelope.h"
#include "machine/message_box.h"
#include "machine/param_table.h"

// Lock-free, so the 32-bit Windows build needs no atomics library and renders take no lock.
static_assert(std::atomic<double>::is_always_lock_free);
std::atomic<double> phaseScale{0.0};
char textBuffer[kTextBufferSize];

namespace {
constexpr const char* kAboutCaption = "About kx vornelle";
constexpr const char* kAboutText = "kx vornelle v1.0\n\n";
constexpr int32_t kAboutCommand = 0;
constexpr double kPhaseRange = 4294967296.0;  // 2^32, one turn of the phase accumulator
}  // namespace

Machine::Machine() {
  globalParams = &global;
  trackParams = tracks;
  settingValues = nullptr;
  phaseScaleSource = &phaseScale;
  ownPhaseScale.store(0.0, std::memory_order_relaxed);
  halfband.Reset();
  dc.Reset();
  FillIndexWavetable(shared.wavetable);

  // The host sets all of these before it relies on them; until then they hold the parameter
  // defaults, so an early regeneration or render stays inside the machine's arrays.
  seed = kParamSpecs[kParamWaveform].defaultValue;
  strength = kParamSpecs[kParamStrength].defaultValue;
  lowpass = kParamSpecs[kParamLowpass].defaultValue;
  shared.shape = kParamSpecs[kParamShape].defaultValue;
  shared.decayCoef = DecayCoefficient(kParamSpecs[kParamDecay].defaultValue);
  shared.releaseMul = ReleaseMultiplier(kParamSpecs[kParamRelease].defaultValue);
  trackCount = 1;
  dc.SetRate(44100);
  for (Voice& v : voices) {
    v.Reset(&shared);
    v.target = 0.0f;
    v.pendingNote = kPendingNoteOff;
    v.pendingVelocity = kKeepTarget;
  }
}

MachineBase* HOST_CALL Machine::Destroy(uint32_t flags) {
  this->~Machine();
  if (flags & kDestroyFree) ::operator delete(static_cast<void*>(this));
  return this;
}

void HOST_CALL Machine::Initialise(HostWord /*hostData*/) {
  const int32_t rate = timing->samplesPerSecond;
  phaseScaleSource->store(kPhaseRange / (static_cast<double>(kOversampling) * rate),
                          std::memory_order_relaxed);
  dc.SetRate(rate);
  for (Voice& v : voices) v.Reset(&shared);
}

void HOST_CALL Machine::SetTrackCount(int32_t count) { trackCount = count; }

int32_t Machine::ActiveTracks() const {
  if (trackCount < 0) return 0;
  return trackCount > kVoices ? kVoices : trackCount;
}

void HOST_CALL Machine::StopAll() {
  for (Voice& v : voices) v.Schedule(kPendingNoteOff, kKeepTarget, 0);
}

void HOST_CALL Machine::RunCommand(int32_t index) {
  if (index == kAboutCommand) ShowMessageBox(kAboutCaption, kAboutText);
}

void Machine::RegenerateWavetable() {
  GenerateWavetable(shared.wavetable, seed, strength, lowpass);
}
