// Render: voices in chunks of 8 frames at the doubled rate, summed, decimated and DC-blocked.
#include "dsp/mix.h"
#include "machine/machine.h"

bool HOST_CALL Machine::Render(float* out, int32_t frames, HostWord /*unused*/) {
  if (frames <= 0) return false;
  constexpr int32_t kChunkSamples = kChunkFrames * kOversampling;
  float mix[kChunkSamples];
  float single[kChunkSamples];
  const double scale = phaseScale;
  const int32_t active = ActiveTracks();
  bool sounding = false;
  for (int32_t done = 0; done < frames;) {
    const int32_t n = frames - done < kChunkFrames ? frames - done : kChunkFrames;
    const int32_t m = n * kOversampling;
    // Voice 0 always plays, whatever the track count.
    sounding |= voices[0].RenderVoice(mix, m, scale);
    for (int32_t t = 1; t < active; ++t) {
      sounding |= voices[t].RenderVoice(single, m, scale);
      MixAdd(mix, single, m);
    }
    for (int32_t j = 0; j < n; ++j) {
      out[done + j] = dc.Process(halfband.Process(mix[2 * j], mix[2 * j + 1]));
    }
    done += n;
  }
  return sounding;
}
