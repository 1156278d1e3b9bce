// The native side of the web module's comparisons: drives the C interface in this build, where the
// WebAssembly module's tests drive the same calls in node and Chromium.
//   web_reference scenarios FILE
//       runs each scenario of FILE and prints "NAME HASH FRAMES" (FNV-1a over the floats' bits)
//   web_reference texts RATE
//       prints "INDEX VALUE TEXT" for every value of the six global parameters at RATE
//   web_reference period WAVEFORM STRENGTH LOWPASS SHAPE
//       prints the hashes of the played period and of its harmonics' levels
//   web_reference notes OUT RATE FRAMES [p=INDEX:VALUE ...] [FRAME:KEY:VELOCITY ...]
//       plays timed notes as the page's renderNotes does (128-frame quanta split at each
//       event's frame) and writes FRAMES floats at the machine's level / 32768 to OUT
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "c_api/vornelle.h"
#include "support/live_scenario_play.h"

namespace {

constexpr int32_t kQuantumFrames = 128;  // an AudioWorklet's render quantum
constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

struct Hash {
  uint32_t value = kFnvOffset;
  int64_t frames = 0;
  // Each value's bytes, least significant first (as WebAssembly lays them out).
  template <typename T>
  void Add(const T* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      uint8_t bytes[sizeof(T)];
      std::memcpy(bytes, &values[i], sizeof bytes);
      for (uint8_t byte : bytes) {
        value ^= byte;
        value *= kFnvPrime;
      }
    }
    frames += n;
  }
};

int Usage() {
  std::fprintf(
      stderr,
      "usage: web_reference scenarios FILE\n"
      "       web_reference texts RATE\n"
      "       web_reference period WAVEFORM STRENGTH LOWPASS SHAPE\n"
      "       web_reference notes OUT RATE FRAMES [p=INDEX:VALUE ...] [FRAME:KEY:VELOCITY ...]\n");
  return 2;
}

int RunScenarios(const char* path) {
  std::vector<LiveScenario> scenarios;
  std::string error;
  if (!ReadLiveScenarios(path, scenarios, error)) {
    std::fprintf(stderr, "web_reference: %s\n", error.c_str());
    return 1;
  }
  for (const LiveScenario& s : scenarios) {
    Hash hash;
    const bool played = PlayScenario(
        s,
        [](void* user, const float* samples, int32_t count) {
          static_cast<Hash*>(user)->Add(samples, count);
        },
        &hash);
    if (!played) return 1;
    std::printf("%s %08x %lld\n", s.name.c_str(), hash.value, static_cast<long long>(hash.frames));
  }
  return 0;
}

int PrintTexts(int32_t rate) {
  VornelleSynth* synth = vornelle_create(rate);
  if (synth == nullptr) return 1;
  for (int32_t i = 0; i < vornelle_param_count(); ++i) {
    for (int32_t v = vornelle_param_min(i); v <= vornelle_param_max(i); ++v) {
      std::printf("%d %d %s\n", i, v, vornelle_value_text(synth, i, v));
    }
  }
  vornelle_destroy(synth);
  return 0;
}

int PrintPeriod(char** argv) {
  VornellePeriod* played = vornelle_period_create();
  if (played == nullptr ||
      vornelle_period_compute(played, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                              std::atoi(argv[5])) != VORNELLE_OK) {
    std::fprintf(stderr, "web_reference: %s\n", vornelle_problem());
    vornelle_period_destroy(played);
    return 1;
  }
  Hash period;
  period.Add(vornelle_period_played(played), vornelle_played_points());
  Hash levels;
  levels.Add(vornelle_period_levels(played), vornelle_played_harmonics() + 1);
  std::printf("%08x %08x\n", period.value, levels.value);
  vornelle_period_destroy(played);
  return 0;
}

struct TimedNote {
  int64_t frame;
  int32_t key;
  int32_t velocity;
};

int RenderNotes(int argc, char** argv) {
  if (argc < 5) return Usage();
  const char* out = argv[2];
  const int32_t rate = std::atoi(argv[3]);
  const int64_t frames = std::atoll(argv[4]);
  VornelleSynth* synth = vornelle_create(rate);
  if (synth == nullptr) return 1;
  std::vector<TimedNote> notes;
  for (int i = 5; i < argc; ++i) {
    int32_t index = 0;
    int32_t value = 0;
    long long frame = 0;
    TimedNote n{};
    if (std::sscanf(argv[i], "p=%d:%d", &index, &value) == 2) {
      vornelle_set_param(synth, index, value);
    } else if (std::sscanf(argv[i], "%lld:%d:%d", &frame, &n.key, &n.velocity) == 3) {
      n.frame = frame;
      notes.push_back(n);
    } else {
      return Usage();
    }
  }
  std::vector<float> samples;
  size_t next = 0;
  for (int64_t position = 0; position < frames;) {
    const int64_t quantumEnd =
        std::min(position - position % kQuantumFrames + kQuantumFrames, frames);
    while (position < quantumEnd) {
      for (; next < notes.size() && notes[next].frame <= position; ++next) {
        if (notes[next].velocity > 0) {
          vornelle_note_on(synth, notes[next].key, notes[next].velocity);
        } else {
          vornelle_note_off(synth, notes[next].key);
        }
      }
      const int64_t end =
          next < notes.size() ? std::min(quantumEnd, notes[next].frame) : quantumEnd;
      const int32_t n = static_cast<int32_t>(end - position);
      vornelle_render(synth, n);
      const float* rendered = vornelle_output(synth);
      for (int32_t i = 0; i < n; ++i)
        samples.push_back(rendered[i] / static_cast<float>(vornelle_full_scale()));
      position = end;
    }
  }
  vornelle_destroy(synth);
  FILE* f = std::fopen(out, "wb");
  if (f == nullptr) return 1;
  const bool written =
      std::fwrite(samples.data(), sizeof(float), samples.size(), f) == samples.size();
  return std::fclose(f) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "scenarios") == 0) return RunScenarios(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "texts") == 0) return PrintTexts(std::atoi(argv[2]));
  if (argc == 6 && std::strcmp(argv[1], "period") == 0) return PrintPeriod(argv);
  if (argc >= 2 && std::strcmp(argv[1], "notes") == 0) return RenderNotes(argc, argv);
  return Usage();
}
