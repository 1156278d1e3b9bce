// The sounding voices packed for the vector kernels, and the kernels' entry points.
// The voice bank packs the voices and chooses the kernel; voice_lanes_kernel.h holds its one body.
#pragma once

#include <cstdint>

#include "dsp/output_stage.h"
#include "dsp/render_constants.h"

constexpr int32_t kMaxLanes = kVoices;
// The most voices the bank renders along time: up to here a voice's envelope chain, not the
// reads, sets the pace, and the across kernel would leave most of its lanes empty.
constexpr int32_t kAlongLanes = 2;

// The packed voices' state over a run, a field per quantity and a slot per lane, lanes in voice
// order; the lanes past `lanes` hold silent voices (level 0), whose zeros the kernels may add to
// the mix. The kernels read all of it and write back phase and level.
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

// A kernel run: RenderVoice for every lane, chunk after chunk, the level rounded to float at the
// end of each; the lanes' samples summed in lane order with each sum rounded to float, and the
// sum through `stage`, writing the run's output frames (half its samples) to `frames`. A run
// ends early after the first chunk that leaves a lane's level below the silence threshold, since
// that voice stops there. Returns the samples rendered.
using LaneRun = int32_t (*)(VoiceLanes& lanes, const LaneSettings& settings, OutputStage& stage,
                            float* frames);

// One instruction set's two ways through the same computation.
struct LaneKernel {
  // The voices side by side across lanes: a chunk's sample for every lane at once.
  LaneRun across;
  // Each voice's samples side by side in time, its envelope the scalar chain it is, and the
  // output stage running beside that chain: for a few voices.
  LaneRun along;
};

// The kernels of each fast path, declared and defined only in the builds that compile them:
// SSE2's wherever the compiler targets SSE2 (x86, and WebAssembly SIMD through emscripten's
// headers), AVX2's on x86 alone, to run only where CpuHasAvx2(). A build without a kernel has no
// symbol for it, so no call can reach a kernel that would render nothing.
#if defined(__SSE2__)
#define VORNELLE_SSE2_KERNEL
extern const LaneKernel kSse2Kernel;
#endif
#if defined(__SSE2__) && (defined(__i386__) || defined(__x86_64__))
#define VORNELLE_AVX2_KERNEL
extern const LaneKernel kAvx2Kernel;
#endif
