// Render: voices in chunks of 8 frames at the doubled rate, summed, decimated and DC-blocked.
// The work is done on the quickest render path this CPU runs; every path gives the same floats.
#include "dsp/render_block.h"
#include "machine/machine.h"

bool HOST_CALL Machine::Render(float* out, int32_t frames, HostWord /*unused*/) {
  const RenderBank bank{voices, ActiveTracks(), phaseScaleSource->load(std::memory_order_relaxed),
                        &halfband, &dc};
  return RenderBlock(FastestRenderPath(), bank, out, frames);
}
