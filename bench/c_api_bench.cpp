// Benchmarks of the C interface as a binding calls it: a live synth rendered into the caller's
// buffer in 4096-frame blocks with 16 voices sounding, and a whole song pulled from a player
// (the demo song, opened and read to its end), for the bindings to compare their own speed with.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "c_api/vornelle.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int64_t kBlockFrames = 4096;
constexpr int32_t kVoices = 16;

// 16 voices sounding, Decay and Release long, so every block renders all of them.
void RenderInto(benchmark::State& state) {
  VornelleSynth* synth = vornelle_create(kRate);
  vornelle_set_param(synth, 4, 127);
  vornelle_set_param(synth, 5, 127);
  for (int32_t i = 0; i < kVoices; ++i) vornelle_note_on(synth, 40 + 2 * i, 100);
  std::vector<float> out(kBlockFrames);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vornelle_render_into(synth, out.data(), kBlockFrames));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlockFrames);
  state.counters["ns_per_voice_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlockFrames * 2 * kVoices,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  vornelle_destroy(synth);
}
BENCHMARK(RenderInto)->Unit(benchmark::kMicrosecond);

// The demo song at the renderer's defaults: open (the file read, the tracks planned) and every
// frame read in 4096-frame reads. Frames per second of the render, in the items counter.
void PlayerSong(benchmark::State& state) {
  std::ifstream file(VORNELLE_DEMO_SONG, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  std::vector<float> out(kBlockFrames);
  int64_t frames = 0;
  for (auto _ : state) {
    VornellePlayer* player =
        vornelle_player_open(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, nullptr);
    if (player == nullptr) {
      state.SkipWithError(vornelle_problem());
      return;
    }
    while (vornelle_player_read(player, out.data(), kBlockFrames) > 0) {
    }
    frames = vornelle_player_frames(player);
    vornelle_player_close(player);
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["song_seconds"] = static_cast<double>(frames) / kRate;
  state.counters["times_real_time"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * frames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(PlayerSong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
