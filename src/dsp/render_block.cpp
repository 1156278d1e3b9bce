// The render path from voices to output frames, its plain definition and the choice of path.
#include "dsp/render_block.h"

#include "dsp/cpu_features.h"
#include "dsp/mix.h"
#include "dsp/output_stage.h"
#include "dsp/voice_bank.h"

namespace {

// The definition every other path is measured against: voice by voice, in order.
bool RenderPlain(const RenderBank& bank, float* out, int32_t frames) {
  if (frames <= 0) return false;
  float mix[kChunkSamples];
  float single[kChunkSamples];
  OutputStage stage{*bank.halfband, *bank.dc};
  bool sounding = false;
  for (int32_t done = 0; done < frames;) {
    const int32_t n = frames - done < kChunkFrames ? frames - done : kChunkFrames;
    const int32_t m = n * kOversampling;
    // Voice 0 always plays, whatever the track count.
    sounding |= bank.voices[0].RenderVoice(mix, m, bank.phaseScale);
    for (int32_t t = 1; t < bank.tracks; ++t) {
      sounding |= bank.voices[t].RenderVoice(single, m, bank.phaseScale);
      MixAdd(mix, single, m);
    }
    for (int32_t j = 0; j < n; ++j) out[done + j] = stage.Frame(mix[2 * j], mix[2 * j + 1]);
    done += n;
  }
  *bank.halfband = stage.halfband;
  *bank.dc = stage.dc;
  return sounding;
}

// The kernels of a fast path this build has and this CPU runs; null otherwise and for kPlain.
const LaneKernel* KernelOf(RenderPath path) {
  switch (path) {
#if defined(VORNELLE_SSE2_KERNEL)
    case RenderPath::kSse2:
      return &kSse2Kernel;
#endif
#if defined(VORNELLE_AVX2_KERNEL)
    case RenderPath::kAvx2:
      return CpuHasAvx2() ? &kAvx2Kernel : nullptr;
#endif
    default:
      return nullptr;
  }
}

}  // namespace

bool RenderPathAvailable(RenderPath path) {
  return path == RenderPath::kPlain || KernelOf(path) != nullptr;
}

RenderPath FastestRenderPath() {
  if (RenderPathAvailable(RenderPath::kAvx2)) return RenderPath::kAvx2;
  if (RenderPathAvailable(RenderPath::kSse2)) return RenderPath::kSse2;
  return RenderPath::kPlain;
}

bool RenderBlock(RenderPath path, const RenderBank& bank, float* out, int32_t frames) {
  const LaneKernel* kernel = KernelOf(path);
  if (kernel != nullptr && LanesCanRender(bank)) return RenderLanes(*kernel, bank, out, frames);
  return RenderPlain(bank, out, frames);
}
