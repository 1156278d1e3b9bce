// Benchmarks of the machine's audio-thread work: Render on each path with 1 to 16 sounding
// voices, idle Render, RegenerateWavetable and ApplyParameters with notes on 16 tracks, and the
// floors a voice and the output filters cannot go below (their chains of dependent steps).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/dc_blocker.h"
#include "dsp/envelope.h"
#include "dsp/halfband.h"
#include "dsp/render_block.h"
#include "dsp/render_constants.h"
#include "exports/exports.h"
#include "machine/machine.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kSamplesPerTick = 5512;
constexpr int32_t kBlockFrames = 256;  // a usual host block
constexpr int32_t kWarmUpBlocks = 4;   // past every attack, into the sustained decay

// A machine as the host sets one up, with its parameter blocks cleared.
class BenchMachine {
 public:
  explicit BenchMachine(int32_t tracks) {
    timing_.samplesPerSecond = kRate;
    timing_.samplesPerTick = kSamplesPerTick;
    machine_ = static_cast<Machine*>(CreateMachine());
    machine_->timing = &timing_;
    machine_->Initialise(0);
    machine_->SetTrackCount(tracks);
    Clear();
  }
  ~BenchMachine() { machine_->Destroy(kDestroyFree); }
  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;

  Machine& operator*() { return *machine_; }
  Machine* operator->() { return machine_; }

  void Clear() {
    std::memset(&machine_->global, kNoValue, sizeof machine_->global);
    for (TrackParams& t : machine_->tracks) t = TrackParams{kNoNote, kNoValue, kNoValue};
  }

  // A different note on each of the first `voices` tracks, all started at once.
  void WriteNotes(int32_t voices) {
    for (int32_t t = 0; t < voices; ++t) {
      machine_->tracks[t] = TrackParams{static_cast<uint8_t>(0x31 + 0x10 * (t % 5) + t % 12),
                                        static_cast<uint8_t>(64 + 4 * t), 0};
    }
  }

  RenderBank Bank() {
    return RenderBank{machine_->voices, machine_->ActiveTracks(), phaseScale, &machine_->halfband,
                      &machine_->dc};
  }

 private:
  HostTiming timing_{};
  Machine* machine_;
};

// Seconds per voice sample at the doubled rate, and seconds of audio per second of work.
void SetRenderCounters(benchmark::State& state, int32_t voices) {
  const double voiceSamples = static_cast<double>(voices) * kBlockFrames * 2;
  state.counters["voice_sample"] = benchmark::Counter(
      voiceSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(kBlockFrames) / kRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void RenderVoices(benchmark::State& state, RenderPath path) {
  if (!RenderPathAvailable(path)) {
    state.SkipWithError("this CPU cannot run the path");
    return;
  }
  const int32_t voices = static_cast<int32_t>(state.range(0));
  BenchMachine m(voices);
  m.WriteNotes(voices);
  m->ApplyParameters();
  m.Clear();
  float out[kBlockFrames];
  for (int32_t b = 0; b < kWarmUpBlocks; ++b) RenderBlock(path, m.Bank(), out, kBlockFrames);
  const RenderBank bank = m.Bank();
  for (auto _ : state) {
    benchmark::DoNotOptimize(RenderBlock(path, bank, out, kBlockFrames));
    benchmark::ClobberMemory();
  }
  SetRenderCounters(state, voices);
}

// No sounding voice: only the filters run. `tail` keeps a DC blocker tail decaying (as after a
// note), otherwise the machine has been silent long enough for its filters to hold zeros.
void RenderIdle(benchmark::State& state, RenderPath path, bool tail) {
  if (!RenderPathAvailable(path)) {
    state.SkipWithError("this CPU cannot run the path");
    return;
  }
  BenchMachine m(16);
  float out[kBlockFrames];
  const RenderBank bank = m.Bank();
  for (auto _ : state) {
    if (tail) m->dc.prevOut = 1000.0f;
    benchmark::DoNotOptimize(RenderBlock(path, bank, out, kBlockFrames));
    benchmark::ClobberMemory();
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(kBlockFrames) / kRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void MachineRender(benchmark::State& state) {
  const int32_t voices = static_cast<int32_t>(state.range(0));
  BenchMachine m(voices);
  m.WriteNotes(voices);
  m->ApplyParameters();
  m.Clear();
  float out[kBlockFrames];
  for (int32_t b = 0; b < kWarmUpBlocks; ++b) m->Render(out, kBlockFrames, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(m->Render(out, kBlockFrames, 0));
    benchmark::ClobberMemory();
  }
  SetRenderCounters(state, voices);
}

void RegenerateWavetable(benchmark::State& state) {
  BenchMachine m(1);
  int32_t seed = 0;
  for (auto _ : state) {
    m->seed = seed;
    seed = (seed + 1) & 127;
    m->RegenerateWavetable();
    benchmark::DoNotOptimize(m->shared.wavetable.sample[0]);
  }
}

// Notes, velocities and delays on all 16 tracks; `envelope` also moves Decay and Release.
void ApplyParameters(benchmark::State& state, bool envelope) {
  BenchMachine m(16);
  for (auto _ : state) {
    m.WriteNotes(16);
    if (envelope) {
      m->global.decay = 40;
      m->global.release = 50;
    }
    m->ApplyParameters();
    benchmark::ClobberMemory();
  }
}

// One voice's envelope as RenderVoice runs it in decay: one chain of dependent double steps
// (subtract, multiply, add) per sample, rounded to float at each chunk's end. Nothing a voice
// does can take less time per sample than this chain.
void EnvelopeChain(benchmark::State& state) {
  constexpr int32_t kSamples = kBlockFrames * kOversampling;
  constexpr int32_t kDecay = 32;  // the parameter's default
  constexpr double kGoal = 0.25;  // velocity 64
  // Read through volatile, so that the compiler cannot fold the chain into constants.
  volatile double decaySource = DecayCoefficient(kDecay);
  volatile double goalSource = kGoal;
  const double decay = decaySource;
  const double goal = goalSource;
  float level = 0.75f;
  for (auto _ : state) {
    for (int32_t c = 0; c < kSamples; c += kChunkSamples) {
      double lvl = level;
      for (int32_t i = 0; i < kChunkSamples; ++i) lvl += (goal - lvl) * decay;
      level = static_cast<float>(lvl);
    }
    benchmark::DoNotOptimize(level);
  }
  SetRenderCounters(state, 1);
}

// The half-band and the DC blocker over one block of frames: the output stage's own chain.
void OutputChain(benchmark::State& state) {
  Halfband hb;
  DcBlocker dc;
  hb.Reset();
  dc.Reset();
  dc.SetRate(kRate);
  float in[kBlockFrames * 2];
  float out[kBlockFrames];
  for (int32_t i = 0; i < kBlockFrames * 2; ++i) in[i] = static_cast<float>((i * 37) % 200 - 100);
  for (auto _ : state) {
    for (int32_t j = 0; j < kBlockFrames; ++j)
      out[j] = dc.Process(hb.Process(in[2 * j], in[2 * j + 1]));
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  SetRenderCounters(state, 1);
}

const int64_t kVoiceCounts[] = {1, 2, 3, 4, 5, 6, 8, 12, 16};

// The fastest of the repetitions (--benchmark_repetitions=N): on a shared machine the other
// loads only ever add time.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void VoiceArgs(benchmark::internal::Benchmark* b) {
  for (int64_t v : kVoiceCounts) b->Arg(v);
  b->ArgName("voices");
  b->ComputeStatistics("min", Fastest);
}

void Single(benchmark::internal::Benchmark* b) { b->ComputeStatistics("min", Fastest); }

BENCHMARK_CAPTURE(RenderVoices, plain, RenderPath::kPlain)->Apply(VoiceArgs);
BENCHMARK_CAPTURE(RenderVoices, sse2, RenderPath::kSse2)->Apply(VoiceArgs);
BENCHMARK_CAPTURE(RenderVoices, avx2, RenderPath::kAvx2)->Apply(VoiceArgs);
BENCHMARK(MachineRender)->Apply(VoiceArgs);
BENCHMARK_CAPTURE(RenderIdle, plain_silent, RenderPath::kPlain, false)->Apply(Single);
BENCHMARK_CAPTURE(RenderIdle, sse2_silent, RenderPath::kSse2, false)->Apply(Single);
BENCHMARK_CAPTURE(RenderIdle, avx2_silent, RenderPath::kAvx2, false)->Apply(Single);
BENCHMARK_CAPTURE(RenderIdle, plain_tail, RenderPath::kPlain, true)->Apply(Single);
BENCHMARK_CAPTURE(RenderIdle, sse2_tail, RenderPath::kSse2, true)->Apply(Single);
BENCHMARK_CAPTURE(RenderIdle, avx2_tail, RenderPath::kAvx2, true)->Apply(Single);
BENCHMARK(EnvelopeChain)->Apply(Single);
BENCHMARK(OutputChain)->Apply(Single);
BENCHMARK(RegenerateWavetable)->Apply(Single);
BENCHMARK_CAPTURE(ApplyParameters, notes16, false)->Apply(Single);
BENCHMARK_CAPTURE(ApplyParameters, notes16_envelope, true)->Apply(Single);

}  // namespace

BENCHMARK_MAIN();
