// The LV2 instrument's run() as a host calls it: 16 held notes at 44100 Hz in runs of 256
// frames, every port connected, the level port read after each run. ns per output frame.
//   build/<dir>/bench/lv2_run_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "instrument.h"
#include "lv2_ports.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr uint32_t kRunFrames = 256;
constexpr LV2_URID kMidiEvent = 1;  // any URID: the Instrument is told which one it is
constexpr int32_t kNotes = 16;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kFirstKey = 40;
constexpr float kHeld = 128.0f;  // Decay 128: the notes hold their level

// An atom sequence of note-ons at frame 0, laid out as a host's buffer: each event is a
// 16-byte header and a body padded to 8 bytes.
struct NoteSequence {
  std::vector<uint64_t> words;
  NoteSequence(int32_t notes) : words(2 + notes * 3, 0) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(words.data());
    seq->atom.type = 0;
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body) + notes * 24;
    uint8_t* at = reinterpret_cast<uint8_t*>(words.data()) + sizeof(LV2_Atom_Sequence);
    for (int32_t i = 0; i < notes; ++i) {
      auto* ev = reinterpret_cast<LV2_Atom_Event*>(at);
      ev->time.frames = 0;
      ev->body.size = 3;
      ev->body.type = kMidiEvent;
      const uint8_t m[3] = {kNoteOn, static_cast<uint8_t>(kFirstKey + i), 100};
      std::memcpy(at + sizeof(LV2_Atom_Event), m, sizeof m);
      at += 24;
    }
  }
};

// range(0): the Volume in dB, where the plug-in has that port.
void BM_Lv2Run16Notes(benchmark::State& state) {
  Instrument instrument;
  if (!instrument.Create(kRate, kMidiEvent)) {
    state.SkipWithError("no machine");
    return;
  }
  float controls[kControlPorts];
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    controls[i] = static_cast<float>(kParamSpecs[i].defaultValue);
    instrument.Connect(i, &controls[i]);
  }
  controls[kParamDecay] = kHeld;
  // The ports after the output, where there are any: the Volume first, then the outputs.
  std::vector<float> later(kPortCount - kPortOut, 0.0f);
  if (!later.empty()) later[0] = static_cast<float>(state.range(0));
  for (uint32_t p = kPortOut + 1; p < kPortCount; ++p)
    instrument.Connect(p, &later[p - kPortOut - 1]);
  std::vector<float> out(kRunFrames);
  instrument.Connect(kPortOut, out.data());
  NoteSequence notes(kNotes);
  NoteSequence none(0);
  instrument.Activate();
  instrument.Connect(kPortMidiIn, notes.words.data());
  instrument.Run(kRunFrames);
  instrument.Connect(kPortMidiIn, none.words.data());
  // Past the attack and the Volume's ramp.
  for (int32_t i = 0; i < 16; ++i) instrument.Run(kRunFrames);
  float level = 0.0f;
  for (auto _ : state) {
    instrument.Run(kRunFrames);
    level += later.size() > 1 ? later[1] : out[0];
    benchmark::DoNotOptimize(level);
  }
  state.SetItemsProcessed(state.iterations() * kRunFrames);
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRunFrames),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  instrument.Destroy();
}
BENCHMARK(BM_Lv2Run16Notes)->Arg(0)->Arg(-6);

}  // namespace

BENCHMARK_MAIN();
