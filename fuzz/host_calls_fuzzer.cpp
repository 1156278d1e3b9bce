// Fuzzer over host call sequences: machines created, driven and destroyed in any order a host may
// use, with any parameter bytes, track counts, frame counts, sample rates and tick lengths.
//
// Besides the sanitizers' own findings it stops on a broken render contract: a write before or
// after the host's buffer or a frame left unwritten, a result flag that disagrees with the voices,
// a voice beyond the track count that moved, a render path (plain, SSE2, AVX2) that differs from
// the machine's, non-finite output at a usual rate, and any heap call made by a machine operation
// after CreateMachine on the thread that calls it (libFuzzer's own threads allocate as they
// please). The address checker cannot see inside SIMD gathers; the comparison with the plain
// path, whose reads it does check, stands in for it there.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dsp/render_block.h"
#include "exports/exports.h"
#include "finding.h"
#include "heap_watch.h"
#include "machine/machine.h"
#include "machine/param_table.h"
#include "support/machine_state.h"

extern const char kFuzzerName[] = "host-call fuzzer";

namespace {

constexpr int32_t kMaxMachines = 3;
constexpr int32_t kMaxFrames = 16384;
constexpr int32_t kGuardFloats = 64;       // poisoned and canaried on each side of the buffer
constexpr int64_t kFrameBudget = 1 << 14;  // frames rendered per input, so each run stays short
constexpr int32_t kMaxSteps = 256;
constexpr int32_t kPathCheckFrames = 2048;  // renders up to this long run on every path too
constexpr int32_t kFiniteFromRate = 8000;   // from here up the output must stay finite
constexpr int32_t kMinTracks = -5;
constexpr int32_t kMaxTracks = 300;
constexpr int32_t kMaxRate = 768000;

// Block sizes that end inside, on and just past the machine's 8-frame chunks, and the extremes.
constexpr int32_t kFrameCounts[] = {0, 1, 7, 8, 9, 17, 256, 2027, 16384};
// Rates a host uses, and the low ones where the DC blocker's coefficient leaves the unit circle.
constexpr int32_t kRates[] = {1,     2,     94,    95,    96,     8000,   11025,
                              22050, 44100, 48000, 96000, 192000, 384000, 768000};
constexpr int32_t kTicks[] = {1, 2, 5512, 65536, 1 << 30, INT32_MAX};

constexpr uint32_t kCanaryBits = 0x7FA5A5A5u;     // a NaN no render produces
constexpr uint32_t kUnwrittenBits = 0x7FC0DEADu;  // another, for frames not yet written

// Brackets one machine operation: any heap call the operation makes on this thread is a finding.
// The watch only counts, so a sanitizer's report (which allocates) runs to its end first.
struct NoHeap {
  NoHeap() { StartHeapWatch(); }
  ~NoHeap() {
    if (StopHeapWatch() != 0) Fail("a machine operation called the heap");
  }
};

alignas(64) float hostBuffer[kGuardFloats + kMaxFrames + kGuardFloats];
alignas(64) float pathBuffer[kMaxFrames];

// The machine's state before a render, to run again on one render path.
struct RenderStart {
  Voice voices[kVoices];
  Halfband halfband;
  DcBlocker dc;
  int32_t tracks;
  double phaseScale;
};

// Every render path from the same start must give the machine's floats, flag and state.
void CheckPaths(const RenderStart& start, const Machine& m, const float* out, int32_t frames,
                bool sounding) {
  for (RenderPath path : {RenderPath::kPlain, RenderPath::kSse2, RenderPath::kAvx2}) {
    if (!RenderPathAvailable(path)) continue;
    RenderStart copy = start;
    const RenderBank bank{copy.voices, copy.tracks, copy.phaseScale, &copy.halfband, &copy.dc};
    const bool pathSounding = RenderBlock(path, bank, pathBuffer, frames);
    Require(pathSounding == sounding, "render paths disagree on the result");
    for (int32_t i = 0; i < frames; ++i) {
      Require(SameFloat(pathBuffer[i], out[i], NanMatch::kAnyNan),
              "render paths disagree on the output");
    }
    const std::string state =
        StateDifference(SoundState{copy.voices, copy.halfband, copy.dc},
                        SoundState{m.voices, m.halfband, m.dc}, NanMatch::kAnyNan);
    if (!state.empty()) Fail(("render paths disagree on the state: " + state).c_str());
  }
}

struct Slot {
  Machine* machine = nullptr;
  HostTiming timing{};
  int32_t initRate = 0;  // samplesPerSecond when Initialise ran
};

int32_t PickRate(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.PickValueInArray(kRates);
  return in.ConsumeIntegralInRange<int32_t>(1, kMaxRate);
}

int32_t PickTick(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.PickValueInArray(kTicks);
  return in.ConsumeIntegralInRange<int32_t>(1, INT32_MAX);
}

int32_t PickTracks(FuzzedDataProvider& in) {
  return in.ConsumeIntegralInRange<int32_t>(kMinTracks, kMaxTracks);
}

// Mostly the interesting small values, sometimes any 32-bit word.
int32_t PickWord(FuzzedDataProvider& in, int32_t lo, int32_t hi) {
  if (in.ConsumeBool()) return in.ConsumeIntegralInRange<int32_t>(lo, hi);
  return in.ConsumeIntegral<int32_t>();
}

// The host's start-up: create, point at the timing record, Initialise and SetTrackCount in
// either order.
void Start(Slot& s, FuzzedDataProvider& in) {
  s.timing.samplesPerSecond = PickRate(in);
  s.timing.samplesPerTick = PickTick(in);
  MachineBase* base = CreateMachine();
  Require(base != nullptr, "CreateMachine returned null with memory to spare");
  s.machine = static_cast<Machine*>(base);
  base->timing = &s.timing;
  const bool initialiseFirst = in.ConsumeBool();
  const int32_t tracks = PickTracks(in);
  NoHeap guard;
  if (!initialiseFirst) base->SetTrackCount(tracks);
  base->Initialise(0);
  if (initialiseFirst) base->SetTrackCount(tracks);
  s.initRate = s.timing.samplesPerSecond;
}

void End(Slot& s) {
  if (s.machine == nullptr) return;
  MachineBase* base = s.machine;
  base->Destroy(kDestroyFree);
  s.machine = nullptr;
}

// The host writes through the head's block pointers, as it does before ApplyParameters.
void WriteBlocks(MachineBase& m, FuzzedDataProvider& in) {
  uint8_t* global = reinterpret_cast<uint8_t*>(m.globalParams);
  uint8_t* tracks = reinterpret_cast<uint8_t*>(m.trackParams);
  constexpr int32_t kGlobalBytes = sizeof(GlobalParams);
  constexpr int32_t kTrackBytes = sizeof(TrackParams) * kVoices;
  switch (in.ConsumeIntegralInRange<int32_t>(0, 2)) {
    case 0:  // a tick's worth: everything marked unchanged, then a few values
      std::memset(global, kNoValue, kGlobalBytes);
      for (int32_t t = 0; t < kVoices; ++t) {
        m.trackParams[t].note = kNoNote;
        m.trackParams[t].velocity = kNoValue;
        m.trackParams[t].delay = kNoValue;
      }
      break;
    case 1:  // every byte from the input, markers and out-of-range values alike
      for (int32_t i = 0; i < kGlobalBytes; ++i) global[i] = in.ConsumeIntegral<uint8_t>();
      for (int32_t i = 0; i < kTrackBytes; ++i) tracks[i] = in.ConsumeIntegral<uint8_t>();
      return;
    default:  // whatever the last tick left
      break;
  }
  const int32_t writes = in.ConsumeIntegralInRange<int32_t>(0, 8);
  for (int32_t w = 0; w < writes; ++w) {
    const int32_t at = in.ConsumeIntegralInRange<int32_t>(0, kGlobalBytes + kTrackBytes - 1);
    const uint8_t value = in.ConsumeIntegral<uint8_t>();
    if (at < kGlobalBytes) {
      global[at] = value;
    } else {
      tracks[at - kGlobalBytes] = value;
    }
  }
}

// Voices Render reaches: voice 0 always, and the others below the track count.
int32_t ReachedVoices(int32_t trackCount) {
  if (trackCount < 1) return 1;
  return trackCount > kVoices ? kVoices : trackCount;
}

// From the voices' state before a call: some reached voice sounds in it when it already has a
// frequency, or when a note (not a note off) falls due within the call's doubled-rate samples.
bool ExpectSound(const Machine& m, int32_t frames) {
  if (frames <= 0) return false;
  const int64_t samples = int64_t{kOversampling} * frames;
  for (int32_t t = 0; t < ReachedVoices(m.trackCount); ++t) {
    const Voice& v = m.voices[t];
    if (v.frequency != 0.0) return true;
    if (v.countdown >= 0 && v.countdown <= samples && v.pendingNote != kPendingNoteOff) return true;
  }
  return false;
}

void RenderAndCheck(Slot& s, int32_t frames) {
  Machine& m = *s.machine;
  float* out = hostBuffer + kGuardFloats;
  float* tail = out + frames;
  const int32_t tailFloats = kMaxFrames + kGuardFloats - frames;
  for (int32_t i = 0; i < kGuardFloats; ++i) hostBuffer[i] = std::bit_cast<float>(kCanaryBits);
  for (int32_t i = 0; i < frames; ++i) out[i] = std::bit_cast<float>(kUnwrittenBits);
  for (int32_t i = 0; i < tailFloats; ++i) tail[i] = std::bit_cast<float>(kCanaryBits);

  const bool expected = ExpectSound(m, frames);
  const int32_t reached = ReachedVoices(m.trackCount);
  Voice before[kVoices];
  std::memcpy(before, m.voices, sizeof before);
  Halfband halfband = m.halfband;
  DcBlocker dc = m.dc;
  RenderStart start;
  std::memcpy(start.voices, m.voices, sizeof start.voices);
  start.halfband = m.halfband;
  start.dc = m.dc;
  start.tracks = m.ActiveTracks();
  start.phaseScale = phaseScale.load();

  ASAN_POISON_MEMORY_REGION(hostBuffer, sizeof(float) * kGuardFloats);
  ASAN_POISON_MEMORY_REGION(tail, sizeof(float) * tailFloats);
  bool sounding;
  {
    NoHeap guard;
    MachineBase& base = m;
    sounding = base.Render(out, frames, 0);
  }
  ASAN_UNPOISON_MEMORY_REGION(hostBuffer, sizeof hostBuffer);

  for (int32_t i = 0; i < kGuardFloats; ++i) {
    Require(std::bit_cast<uint32_t>(hostBuffer[i]) == kCanaryBits,
            "Render wrote before the host's buffer");
  }
  for (int32_t i = 0; i < tailFloats; ++i) {
    Require(std::bit_cast<uint32_t>(tail[i]) == kCanaryBits, "Render wrote past the frame count");
  }
  for (int32_t i = 0; i < frames; ++i) {
    Require(std::bit_cast<uint32_t>(out[i]) != kUnwrittenBits, "Render left a frame unwritten");
  }
  Require(sounding == expected, sounding ? "Render reported sound from silent voices"
                                         : "Render reported silence while a voice sounded");
  Require(
      std::memcmp(m.voices + reached, before + reached, sizeof(Voice) * (kVoices - reached)) == 0,
      "Render moved a voice beyond the track count");
  if (!sounding) {
    // Silent voices: the buffer holds only the filters' tail, as if they were fed zeros (a
    // render path may sum silence to -0, which plays as 0).
    for (int32_t i = 0; i < frames; ++i) {
      Require(SameFloat(out[i], dc.Process(halfband.Process(0.0f, 0.0f)), NanMatch::kAnyNan),
              "a silent render wrote more than the filters' tail");
    }
  }
  // Past a few thousand frames a render only repeats its chunks; the comparison there would
  // cost more fuzzing than it finds.
  if (frames <= kPathCheckFrames) CheckPaths(start, m, out, frames, sounding);
  if (s.initRate >= kFiniteFromRate) {
    for (int32_t i = 0; i < frames; ++i) {
      Require(std::isfinite(out[i]), "non-finite output at a usual sample rate");
    }
  }
}

void CheckText(const char* text, int32_t param) {
  const bool hasText = param >= kParamLowpass && param <= kParamRelease;
  Require((text != nullptr) == hasText, "ValueText answered for the wrong parameters");
  if (text == nullptr) return;
  Require(text == textBuffer, "ValueText returned a text outside its buffer");
  Require(std::memchr(text, '\0', kTextBufferSize) != nullptr, "ValueText overran its buffer");
}

enum Step : int32_t {
  kWriteAndApply,
  kApply,
  kRender,
  kStopAll,
  kSetTrackCount,
  kValueText,
  kRunCommand,
  kRetime,
  kRecreate,
  kLastStep = kRecreate,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Slot slots[kMaxMachines];
  const int32_t count = in.ConsumeIntegralInRange<int32_t>(1, kMaxMachines);
  for (int32_t i = 0; i < count; ++i) Start(slots[i], in);

  int64_t framesLeft = kFrameBudget;
  for (int32_t step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    Slot& s = slots[in.ConsumeIntegralInRange<int32_t>(0, count - 1)];
    MachineBase& m = *s.machine;
    switch (in.ConsumeIntegralInRange<int32_t>(0, kLastStep)) {
      case kWriteAndApply: {
        WriteBlocks(m, in);
        NoHeap guard;
        m.ApplyParameters();
        break;
      }
      case kApply: {
        NoHeap guard;
        m.ApplyParameters();
        break;
      }
      case kRender: {
        int32_t frames = in.ConsumeBool() ? in.PickValueInArray(kFrameCounts)
                                          : in.ConsumeIntegralInRange<int32_t>(0, kMaxFrames);
        if (frames > framesLeft) frames = static_cast<int32_t>(framesLeft);
        framesLeft -= frames;
        RenderAndCheck(s, frames);
        break;
      }
      case kStopAll: {
        NoHeap guard;
        m.StopAll();
        break;
      }
      case kSetTrackCount: {
        const int32_t tracks = PickTracks(in);
        NoHeap guard;
        m.SetTrackCount(tracks);
        break;
      }
      case kValueText: {
        const int32_t param = PickWord(in, -2, 10);
        const int32_t value = PickWord(in, -5, 300);
        const char* text;
        {
          NoHeap guard;
          text = m.ValueText(param, value);
        }
        CheckText(text, param);
        break;
      }
      case kRunCommand: {
        const int32_t index = PickWord(in, -1, 2);
        NoHeap guard;
        m.RunCommand(index);
        break;
      }
      case kRetime:
        // The host owns its timing record and may change it between any two calls.
        s.timing.samplesPerTick = PickTick(in);
        if (in.ConsumeBool()) s.timing.samplesPerSecond = PickRate(in);
        break;
      case kRecreate:
        End(s);
        Start(s, in);
        break;
    }
  }
  for (Slot& s : slots) End(s);
  return 0;
}
