// Up to 16 sounding voices side by side, one per SIMD lane, over a run of render chunks.
// The fast render paths pack their voices into VoiceLanes and run one of these kernels.
#pragma once

#include <cstdint>

#include "dsp/render_block.h"

constexpr int32_t kMaxLanes = kBankVoices;
constexpr int32_t kRunChunks = 8;  // chunks a kernel renders without returning to the driver
constexpr int32_t kRunSamples = kRunChunks * kBlockChunkSamples;

// RenderVoice's attack: the level closes this share of its distance to the goal per sample.
constexpr float kLaneAttackGoal = 1.0f;
constexpr float kLaneAttackRate = 0.05f;

// The packed voices' state over a run, a field per quantity and a slot per lane. The kernels
// read all of it and write back phase and level.
struct VoiceLanes {
  alignas(32) uint32_t phase[kMaxLanes];
  alignas(32) uint32_t increment[kMaxLanes];
  alignas(32) double level[kMaxLanes];          // float values; a double within each chunk
  alignas(32) double goal[kMaxLanes];           // the voice's target
  alignas(32) double attackSamples[kMaxLanes];  // leading samples of the run spent in attack
  alignas(32) uint64_t released[kMaxLanes];     // all ones where the voice is released
  int32_t lanes;                                // lanes holding voices, from lane 0
};

// What every lane shares over the run.
struct LaneSettings {
  const int16_t* table;  // the wave with its guard entry
  int32_t shapeWord;     // the shape as a 16-bit word that multiplies like shape modulo 2^20
  double decay;
  double release;
  // Doubled-rate samples in the run, at least 1: whole chunks, the last one possibly short.
  int32_t samples;
};

// Output of a kernel: sample i of lane k at [i][k], as RenderVoice would have written it.
using LaneOutput = float[kRunSamples][kMaxLanes];

// The output filters' state, which the AVX2 kernel carries through its run.
struct LaneFilters {
  Halfband halfband;
  DcBlocker dc;
};

// The same computation at two vector widths: RenderVoice for every lane, chunk after chunk,
// the level rounded to float at the end of each. A run ends early after the first chunk that
// leaves a lane's level below the silence threshold, since that voice stops there. Returns the
// samples rendered. A kernel fills the lanes it computes beyond `lanes.lanes` with PadLanes;
// their output is unspecified. The SSE2 kernel writes each lane's samples to `out` (the run
// then holds at most kRunSamples); the AVX2 kernel, which may run only where CpuHasAvx2(), also
// mixes lanes 0 to `lanes.lanes` - 1 as MixLanesSse2 does and runs the mix through the filters
// as Render does, writing the run's output frames (half its samples) to `frames`.
int32_t RenderLanesSse2(VoiceLanes& lanes, const LaneSettings& settings, LaneOutput& out);
int32_t RenderLanesAvx2(VoiceLanes& lanes, const LaneSettings& settings, LaneFilters& filters,
                        float* frames);

// mix[i] = out[i][0] + out[i][1] + ... + out[i][lanes - 1], added in that order with each sum
// rounded to float, for i below `samples` (even).
void MixLanesSse2(const LaneOutput& out, int32_t lanes, int32_t samples, float* mix);

// Lanes from `lanes.lanes` up to `upTo` become voices that hold level 1 without sound of
// interest, so that they never end a run.
void PadLanes(VoiceLanes& lanes, int32_t upTo);

// Whether the kernels compute this bank exactly: every voice reads the same VoiceShared and
// its shape fits LaneSettings::shapeWord. Otherwise the bank renders on the plain path.
bool LanesCanRender(const RenderBank& bank);

// The fast path of RenderBlock for kSse2 and kAvx2: countdowns, triggers and the silence check
// as RenderVoice does them, the kernels for the samples, the mix and the filters.
bool RenderLanes(RenderPath path, const RenderBank& bank, float* out, int32_t frames);
