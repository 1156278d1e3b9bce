// The 16-voice wavetable machine the host drives through the operation table.
// One allocation holds the parameter blocks, the wave, the voices and the output filters.
#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/dc_blocker.h"
#include "dsp/halfband.h"
#include "dsp/render_constants.h"
#include "dsp/voice.h"
#include "host/machine_base.h"

constexpr int32_t kTextBufferSize = 20;

// 2^32 / (2 * samples per second), written by every Initialise of every machine. Plug-in hosts
// create and run machines on several threads, so it is atomic (relaxed: the latest write wins).
extern std::atomic<double> phaseScale;
// The text ValueText returns; valid until the next ValueText of any machine.
extern char textBuffer[kTextBufferSize];

class Machine final : public MachineBase {
 public:
  Machine();

  MachineBase* HOST_CALL Destroy(uint32_t flags) override;
  void HOST_CALL Initialise(HostWord hostData) override;
  void HOST_CALL ApplyParameters() override;
  bool HOST_CALL Render(float* out, int32_t frames, HostWord unused) override;
  void HOST_CALL StopAll() override;
  void HOST_CALL RunCommand(int32_t index) override;
  void HOST_CALL SetTrackCount(int32_t count) override;
  const char* HOST_CALL ValueText(int32_t param, int32_t value) override;

  void RegenerateWavetable();

  // Voices below trackCount, limited to the 16 that exist.
  int32_t ActiveTracks() const;

  // From the next Initialise on, this machine's voices take the phase scale of its own rate,
  // whatever rate other machines in the process start at. A machine played live needs it (a
  // plug-in host runs instances at several rates); those of the host library keep the shared
  // value, which the host's one rate sets. A new construction shares it again.
  void UseOwnPhaseScale() { phaseScaleSource = &ownPhaseScale; }

  GlobalParams global;
  TrackParams tracks[kVoices];
  int32_t seed;
  int32_t strength;
  int32_t lowpass;
  VoiceShared shared;  // shape, wavetable, decayCoef, releaseMul
  int32_t trackCount;
  Voice voices[kVoices];
  DcBlocker dc;
  Halfband halfband;
  // What Initialise writes and the voices read: the process-wide phaseScale, or ownPhaseScale.
  std::atomic<double>* phaseScaleSource;
  std::atomic<double> ownPhaseScale;
};
