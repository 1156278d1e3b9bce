// The voices' rules from chunk to chunk on the fast render paths: countdowns and triggers, the
// silence check, packing the sounding voices into lanes and writing them back.
#pragma once

#include <cstdint>

#include "dsp/render_block.h"
#include "dsp/voice_lanes.h"

// Whether the kernels compute this bank exactly: every voice reads the same VoiceShared and its
// shape fits LaneSettings::shapeWord. Otherwise the bank renders on the plain path.
bool LanesCanRender(const RenderBank& bank);

// A render call's voices in runs of chunks. A run starts at a chunk edge with every voice's
// BeginChunk and lasts until the chunk of the next trigger, the first voice falling silent or
// the end of the call; only the sounding voices take lanes.
class VoiceBank {
 public:
  explicit VoiceBank(const RenderBank& bank);

  // Starts a run with `framesLeft` (at least 1) frames left in the call and returns its frames.
  int32_t BeginRun(int32_t framesLeft);

  // The run's sounding voices in voice order, padded to kMaxLanes; lanes.lanes of them.
  VoiceLanes& Lanes() { return lanes_; }
  const LaneSettings& Settings() const { return settings_; }

  // Ends the run after the kernel rendered `samples` of it: each sounding voice takes its phase,
  // level and attack back and its EndChunk, and every voice its later chunks' countdown.
  void EndRun(int32_t samples);

 private:
  const RenderBank& bank_;
  int32_t rendered_;      // voices that play: those below the track count, voice 0 always
  int32_t firstSamples_;  // samples of the run's first chunk, counted down in BeginRun
  LaneSettings settings_;
  VoiceLanes lanes_;
  int32_t laneVoice_[kMaxLanes];
};

// The fast path of RenderBlock on `kernel`: its along kernel for up to kAlongLanes sounding
// voices, its across kernel above, the output stage's idle step when none sounds.
bool RenderLanes(const LaneKernel& kernel, const RenderBank& bank, float* out, int32_t frames);
