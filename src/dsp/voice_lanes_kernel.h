// The voice kernel, written once for every vector width: RenderVoice for the packed voices, their
// mix and the output stage, over a run of chunks. Included by one thin file per instruction set.
#pragma once

// Each including file compiles this body for its own instruction set, so nothing in it may be
// shared between them: everything lives in an unnamed namespace (a copy per file), and what it
// calls from other headers is always inlined or instantiated on KernelIsa, a type of its own.
//
// The traits V give the kernel its registers:
//   Int, kWidth        kWidth 32-bit integers: Load, Store, Set, Add, Xor, And, SubWords,
//                      MulAddWords, ShiftLeft<n>, ShiftRight<n>, ShiftRightSigned<n>
//   Pairs(t, p)        the table's word pairs (entry i low, i + 1 high) at kWidth stored positions
//   Real, kRealWidth   kRealWidth doubles with + - *: LoadReal, StoreReal, SetReal, Less (a lane
//                      mask), Select(mask, yes, no), AnyBelow(a, b), RoundToFloat
//   Scale(s2, l, out)  kWidth products s2 * level, each rounded to float, stored at `out`
//   Mix<kLanes>(...)   a chunk's sum over the lanes, as MixTail below defines it

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "dsp/output_stage.h"
#include "dsp/voice.h"
#include "dsp/voice_lanes.h"

namespace {

// This file's own type: the output stage's step instantiated on it has internal linkage, so no
// other file can be linked to this file's instruction set's copy.
struct KernelIsa {};

// Entries i and i + 1 as one 32-bit word, entry i in the low half (the guard makes i = 255 safe).
inline int32_t LoadPair(const int16_t* table, uint32_t index) {
  int32_t pair;
  std::memcpy(&pair, table + index, sizeof pair);
  return pair;
}

// Lane k's table index is byte 3 of its stored position (x86 is little-endian).
inline uint32_t IndexOf(const uint32_t* positions, int32_t k) {
  return reinterpret_cast<const uint8_t*>(positions)[4 * k + 3];
}

// Integers four per register in SSE2's operations: the SSE2 traits' and the AVX2 traits' for four
// lanes (compiled there with AVX2's encodings).
struct FourInts {
  using Int = __m128i;
  static constexpr int32_t kWidth = 4;
  static Int Load(const uint32_t* p) { return _mm_load_si128(reinterpret_cast<const Int*>(p)); }
  static void Store(uint32_t* p, Int v) { _mm_store_si128(reinterpret_cast<Int*>(p), v); }
  static Int Set(int32_t x) { return _mm_set1_epi32(x); }
  static Int Add(Int a, Int b) { return _mm_add_epi32(a, b); }
  static Int Xor(Int a, Int b) { return _mm_xor_si128(a, b); }
  static Int And(Int a, Int b) { return _mm_and_si128(a, b); }
  static Int SubWords(Int a, Int b) { return _mm_sub_epi16(a, b); }
  static Int MulAddWords(Int a, Int b) { return _mm_madd_epi16(a, b); }
  template <int kBits>
  static Int ShiftLeft(Int a) {
    return _mm_slli_epi32(a, kBits);
  }
  template <int kBits>
  static Int ShiftRight(Int a) {
    return _mm_srli_epi32(a, kBits);
  }
  template <int kBits>
  static Int ShiftRightSigned(Int a) {
    return _mm_srai_epi32(a, kBits);
  }
};

// w[i] + (((w[i+1] - w[i]) * f) >> 15) with i = position >> 24, f = (position >> 9) & 0x7FFF, as
// ReadTable. The multiply-add of the word pair (w[i], w[i+1]) by (-f, f) is the exact product,
// and by (1, 0) it is w[i]; the result lies between the two entries, so it needs no reduction to
// 16 bits.
template <typename V>
inline typename V::Int Interpolate(const int16_t* table, const uint32_t* stored) {
  using Int = typename V::Int;
  const Int position = V::Load(stored);
  const Int pair = V::Pairs(table, stored);
  const Int fraction = V::And(V::template ShiftLeft<7>(position), V::Set(0x7FFF0000));
  const Int weights = V::SubWords(fraction, V::template ShiftRight<16>(fraction));
  const Int step = V::template ShiftRightSigned<15>(V::MulAddWords(pair, weights));
  return V::Add(V::MulAddWords(pair, V::Set(1)), step);
}

// ShapedPosition for kWidth first reads: s1 * 4096 * shape + 2^31 modulo 2^32.
template <typename V>
inline typename V::Int Shaped(typename V::Int s1, typename V::Int shapeWord) {
  return V::Xor(V::template ShiftLeft<12>(V::MulAddWords(s1, shapeWord)), V::Set(INT32_MIN));
}

// A lane group's envelope over the run: its goal, its attack's length, whether it is released.
template <typename V>
struct Envelope {
  typename V::Real goal;
  typename V::Real attack;    // run samples in attack
  typename V::Real released;  // all ones where released
};

// RenderVoice's envelope step for kRealWidth lanes at run sample `at`, in its operations.
template <typename V, bool kAttack, bool kReleased>
inline typename V::Real Step(typename V::Real level, const Envelope<V>& e, typename V::Real decay,
                             typename V::Real release, typename V::Real at) {
  using Real = typename V::Real;
  Real target = e.goal;
  Real rate = decay;
  if (kAttack) {
    const Real inAttack = V::Less(at, e.attack);
    target = V::Select(inAttack, V::SetReal(kAttackGoal), target);
    rate = V::Select(inAttack, V::SetReal(kAttackRate), rate);
  }
  const Real next = Approach(level, target, rate);
  if (!kReleased) return next;
  return V::Select(e.released, level * release, next);
}

// mix[i] = out[i][0] + out[i][1] + ... + out[i][kLanes - 1], added in that order with each sum
// rounded to float, for i from `first` to `samples`: the definition the vector sums follow.
template <int32_t kLanes>
inline void MixTail(const float (&out)[kChunkSamples][kLanes], int32_t first, int32_t samples,
                    float* mix) {
  for (int32_t i = first; i < samples; ++i) {
    float sum = out[i][0];
    for (int32_t k = 1; k < kLanes; ++k) sum = sum + out[i][k];
    mix[i] = sum;
  }
}

// MixTail's sum for i below `samples` (even): four samples at a time, blocks of four lanes
// transposed so that each lane's samples fill a register.
template <int32_t kLanes>
inline void MixLanesBy4(const float (&out)[kChunkSamples][kLanes], int32_t samples, float* mix) {
  int32_t i = 0;
  for (; i + 4 <= samples; i += 4) {
    __m128 sum = _mm_setzero_ps();
#pragma GCC unroll 4
    for (int32_t first = 0; first < kLanes; first += 4) {
      __m128 r0 = _mm_load_ps(out[i] + first);
      __m128 r1 = _mm_load_ps(out[i + 1] + first);
      __m128 r2 = _mm_load_ps(out[i + 2] + first);
      __m128 r3 = _mm_load_ps(out[i + 3] + first);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      sum = first == 0 ? r0 : _mm_add_ps(sum, r0);
      sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(sum, r1), r2), r3);
    }
    _mm_storeu_ps(mix + i, sum);
  }
  MixTail<kLanes>(out, i, samples, mix);
}

// The first `kLanes` lanes over the run, chunk by chunk, across the lanes. Each chunk goes in
// three passes so that no long chain of dependent table reads holds it up: the phases, then the
// first reads beside the envelope (whose level is one chain of dependent steps), then the second
// reads with the output. The previous chunk's mix goes through the output stage during the
// second pass, so that its chain of dependent steps (the DC blocker's feedback) runs beside the
// envelope's and the reads fill the time both leave.
template <typename V, int32_t kLanes, bool kAttack, bool kReleased>
int32_t RunAcross(VoiceLanes& lanes, const LaneSettings& s, OutputStage& outputStage,
                  float* frames) {
  using Int = typename V::Int;
  using Real = typename V::Real;
  constexpr int32_t kGroups = kLanes / V::kWidth;
  constexpr int32_t kLevels = kLanes / V::kRealWidth;
  alignas(32) uint32_t phases[kChunkSamples][kLanes];
  alignas(32) uint32_t positions[kChunkSamples][kLanes];
  alignas(32) double levels[kChunkSamples][kLanes];
  alignas(32) float out[kChunkSamples][kLanes];
  alignas(32) float mix[kChunkSamples];
  int32_t pending = 0;  // frames of `mix` still to filter, written from `frames` on
  OutputStage stage = outputStage;

  const Int shape = V::Set(s.shapeWord);
  Int phase[kGroups];
  Int increment[kGroups];
  for (int32_t g = 0; g < kGroups; ++g) {
    phase[g] = V::Load(lanes.phase + g * V::kWidth);
    increment[g] = V::Load(lanes.increment + g * V::kWidth);
  }
  const Real decay = V::SetReal(s.decay);
  const Real release = V::SetReal(s.release);
  const Real silence = V::SetReal(kSilenceLevel);
  Envelope<V> envelope[kLevels];
  Real level[kLevels];
  Real live[kLevels];  // all ones in the lanes that hold a voice
  alignas(32) double laneIndex[kLanes];
  for (int32_t k = 0; k < kLanes; ++k) laneIndex[k] = k;
  for (int32_t r = 0; r < kLevels; ++r) {
    const int32_t first = r * V::kRealWidth;
    live[r] = V::Less(V::LoadReal(laneIndex + first), V::SetReal(lanes.lanes));
    envelope[r].goal = V::LoadReal(lanes.goal + first);
    envelope[r].attack = V::LoadReal(lanes.attackSamples + first);
    envelope[r].released = V::LoadReal(reinterpret_cast<const double*>(lanes.released + first));
    level[r] = V::LoadReal(lanes.level + first);
  }

  int32_t done = 0;
  while (done < s.samples) {
    const int32_t count = s.samples - done < kChunkSamples ? s.samples - done : kChunkSamples;
    // The phases first, so that the first reads take their indices from memory.
    for (int32_t i = 0; i < count; ++i) {
#pragma GCC unroll 4
      for (int32_t g = 0; g < kGroups; ++g) {
        V::Store(phases[i] + g * V::kWidth, phase[g]);
        phase[g] = V::Add(phase[g], increment[g]);
      }
    }
    for (int32_t i = 0; i < count; ++i) {
#pragma GCC unroll 4
      for (int32_t g = 0; g < kGroups; ++g) {
        const Int s1 = Interpolate<V>(s.table, phases[i] + g * V::kWidth);
        V::Store(positions[i] + g * V::kWidth, Shaped<V>(s1, shape));
      }
      const Real at = V::SetReal(done + i);
#pragma GCC unroll 8
      for (int32_t r = 0; r < kLevels; ++r) {
        V::StoreReal(levels[i] + r * V::kRealWidth, level[r]);
        level[r] = Step<V, kAttack, kReleased>(level[r], envelope[r], decay, release, at);
      }
      // One of the previous chunk's frames per pair of samples; only a run's last chunk is
      // short, and the frames its pairs leave go through the output stage after it.
      const int32_t j = i >> 1;
      if ((i & 1) != 0 && j < pending)
        frames[j] = stage.Frame<KernelIsa>(mix[2 * j], mix[2 * j + 1]);
    }
    for (int32_t i = 0; i < count; ++i) {
#pragma GCC unroll 4
      for (int32_t g = 0; g < kGroups; ++g) {
        const Int s2 = Interpolate<V>(s.table, positions[i] + g * V::kWidth);
        V::Scale(s2, levels[i] + g * V::kWidth, out[i] + g * V::kWidth);
      }
    }
    for (int32_t j = count / kOversampling; j < pending; ++j) {
      frames[j] = stage.Frame<KernelIsa>(mix[2 * j], mix[2 * j + 1]);
    }
    frames += pending;
    V::template Mix<kLanes>(out, count, mix);
    pending = count / kOversampling;
    done += count;

    // The chunk's RenderVoice ends here: the level is stored as a float, and a voice below the
    // silence level stops, which ends the run. The empty lanes' zero levels do not count.
    bool quiet = false;
    for (int32_t r = 0; r < kLevels; ++r) {
      level[r] = V::RoundToFloat(level[r]);
      quiet |= V::AnyBelow(V::Select(live[r], level[r], V::SetReal(kAttackGoal)), silence);
    }
    if (quiet) break;
  }
  for (int32_t j = 0; j < pending; ++j)
    frames[j] = stage.Frame<KernelIsa>(mix[2 * j], mix[2 * j + 1]);

  for (int32_t g = 0; g < kGroups; ++g) V::Store(lanes.phase + g * V::kWidth, phase[g]);
  for (int32_t r = 0; r < kLevels; ++r) V::StoreReal(lanes.level + r * V::kRealWidth, level[r]);
  outputStage = stage;
  return done;
}

// run<kAttack, kReleased>() with the envelope's branches that the first `kCount` lanes need:
// attack where a lane starts the run in attack, release where a lane is released.
template <int32_t kCount, typename Run>
int32_t WithEnvelopeBranches(const VoiceLanes& lanes, Run run) {
  bool attack = false;
  bool released = false;
  for (int32_t k = 0; k < kCount; ++k) {
    attack |= lanes.attackSamples[k] > 0.0;
    released |= lanes.released[k] != 0;
  }
  if (attack) {
    return released ? run.template operator()<true, true>()
                    : run.template operator()<true, false>();
  }
  return released ? run.template operator()<false, true>()
                  : run.template operator()<false, false>();
}

// RunAcross over `kLanes` lanes (the bank pads the lanes beyond its voices).
template <typename V, int32_t kLanes>
int32_t RenderAcross(VoiceLanes& lanes, const LaneSettings& s, OutputStage& stage, float* frames) {
  return WithEnvelopeBranches<kLanes>(lanes, [&]<bool kAttack, bool kReleased>() {
    return RunAcross<V, kLanes, kAttack, kReleased>(lanes, s, stage, frames);
  });
}

// RenderAcross on four, eight, twelve or sixteen lanes, whichever holds the voices: on Narrow's
// registers for four and twelve, on Wide's for eight and sixteen. An instruction set with
// registers of eight gives Wide those, where twelve lanes would leave a third of them empty.
template <typename Narrow, typename Wide>
int32_t AcrossInFours(VoiceLanes& lanes, const LaneSettings& s, OutputStage& stage, float* frames) {
  if (lanes.lanes <= 4) return RenderAcross<Narrow, 4>(lanes, s, stage, frames);
  if (lanes.lanes <= 8) return RenderAcross<Wide, 8>(lanes, s, stage, frames);
  if (lanes.lanes <= 12) return RenderAcross<Narrow, 12>(lanes, s, stage, frames);
  return RenderAcross<Wide, 16>(lanes, s, stage, frames);
}

// The first `kFew` lanes over the run, chunk by chunk, each voice's samples side by side in time.
// A voice's reads have no chain between them: kWidth samples of one voice go at once. Its level
// is one chain of dependent steps, and so is the output stage: the chunk's loop runs both chains
// side by side (the envelopes of this chunk, the frames of the previous one) and spreads the next
// chunk's reads over it, so that they fill the time the chains leave. The products and their sum
// in lane order follow the loop.
template <typename V, int32_t kFew, bool kAttack, bool kReleased>
int32_t RunAlong(VoiceLanes& lanes, const LaneSettings& s, OutputStage& outputStage,
                 float* frames) {
  using Int = typename V::Int;
  using Reads = uint32_t[kFew][kChunkSamples];  // second reads, int16 values
  constexpr int32_t kGroups = kChunkSamples / V::kWidth;
  constexpr int32_t kFirstSteps = kFew * kGroups;
  constexpr int32_t kReadSteps = 2 * kFirstSteps;  // a chunk's reads, kWidth samples a step
  alignas(32) uint32_t phases[kFew][kChunkSamples];
  alignas(32) uint32_t positions[kFew][kChunkSamples];
  alignas(32) Reads reads[2];  // this chunk's and the next one's
  alignas(32) double levels[kFew][kChunkSamples];
  alignas(32) float out[kFew][kChunkSamples];
  alignas(32) float mix[kChunkSamples];
  int32_t pending = 0;  // frames of `mix` still to filter, written from `frames` on
  OutputStage stage = outputStage;

  const Int shape = V::Set(s.shapeWord);
  const double decay = s.decay;
  const double release = s.release;
  const double attackGoal = kAttackGoal;
  const double attackRate = kAttackRate;
  uint32_t phase[kFew];  // the first phase of the chunk whose reads are made next
  double level[kFew];
  double goal[kFew];
  bool released[kFew];
  int32_t attack[kFew];  // run samples in attack, from the run's start
  for (int32_t k = 0; k < kFew; ++k) {
    phase[k] = lanes.phase[k];
    level[k] = lanes.level[k];
    goal[k] = lanes.goal[k];
    released[k] = lanes.released[k] != 0;
    attack[k] = static_cast<int32_t>(lanes.attackSamples[k]);
  }

  // A whole chunk's phases from phase[k], whatever its length: reads past a short chunk's end
  // (or of a chunk after the run) are made and never used.
  const auto setPhases = [&] {
    for (int32_t k = 0; k < kFew; ++k) {
      for (int32_t i = 0; i < kChunkSamples; ++i) {
        phases[k][i] = phase[k] + static_cast<uint32_t>(i) * lanes.increment[k];  // wraps
      }
    }
  };
  // Step n of a chunk's reads: the first reads, group by group, then the second into `into`.
  const auto read = [&](int32_t n, Reads& into) {
    if (n < kFirstSteps) {
      const int32_t k = n / kGroups;
      const int32_t at = n % kGroups * V::kWidth;
      V::Store(positions[k] + at, Shaped<V>(Interpolate<V>(s.table, phases[k] + at), shape));
    } else {
      const int32_t k = (n - kFirstSteps) / kGroups;
      const int32_t at = (n - kFirstSteps) % kGroups * V::kWidth;
      V::Store(into[k] + at, Interpolate<V>(s.table, positions[k] + at));
    }
  };

  setPhases();
  for (int32_t n = 0; n < kReadSteps; ++n) read(n, reads[0]);
  int32_t current = 0;
  int32_t done = 0;
  while (done < s.samples) {
    const int32_t count = s.samples - done < kChunkSamples ? s.samples - done : kChunkSamples;
    for (int32_t k = 0; k < kFew; ++k) {
      phase[k] += static_cast<uint32_t>(count) * lanes.increment[k];  // wraps modulo 2^32
    }
    setPhases();
    Reads& next = reads[current ^ 1];
#pragma GCC unroll 16
    for (int32_t i = 0; i < kChunkSamples; ++i) {
      if (i < count) {
        for (int32_t k = 0; k < kFew; ++k) {
          levels[k][i] = level[k];
          // RenderVoice's step; the branches a run cannot take are compiled out.
          const bool inAttack = kAttack && done + i < attack[k];
          const double approached =
              Approach(level[k], inAttack ? attackGoal : goal[k], inAttack ? attackRate : decay);
          level[k] = kReleased && released[k] ? level[k] * release : approached;
        }
      }
      // Every pending frame has its pair of slots: a chunk leaves at most kChunkFrames.
      const int32_t j = i >> 1;
      if ((i & 1) != 0 && j < pending)
        frames[j] = stage.Frame<KernelIsa>(mix[2 * j], mix[2 * j + 1]);
      for (int32_t n = i * kReadSteps / kChunkSamples; n < (i + 1) * kReadSteps / kChunkSamples;
           ++n) {
        read(n, next);
      }
    }
    frames += pending;
    for (int32_t k = 0; k < kFew; ++k) {
#pragma GCC unroll 4
      for (int32_t g = 0; g < kGroups; ++g) {
        const Int s2 = V::Load(reads[current][k] + g * V::kWidth);
        V::Scale(s2, levels[k] + g * V::kWidth, out[k] + g * V::kWidth);
      }
    }
    for (int32_t i = 0; i < kChunkSamples; i += 4) {
      __m128 sum = _mm_load_ps(out[0] + i);
      for (int32_t k = 1; k < kFew; ++k) sum = _mm_add_ps(sum, _mm_load_ps(out[k] + i));
      _mm_store_ps(mix + i, sum);
    }
    pending = count / kOversampling;
    done += count;
    current ^= 1;

    // The chunk's RenderVoice ends here: the level is stored as a float, and a voice below the
    // silence level stops, which ends the run.
    bool quiet = false;
    for (int32_t k = 0; k < kFew; ++k) {
      level[k] = static_cast<float>(level[k]);
      quiet |= level[k] < kSilenceLevel;
    }
    if (quiet) break;
  }
  for (int32_t j = 0; j < pending; ++j)
    frames[j] = stage.Frame<KernelIsa>(mix[2 * j], mix[2 * j + 1]);

  for (int32_t k = 0; k < kFew; ++k) {
    lanes.phase[k] = phase[k];
    lanes.level[k] = level[k];
  }
  outputStage = stage;
  return done;
}

// RunAlong for the lanes the kernel holds, 1 to kAlongLanes.
template <typename V>
int32_t RenderAlong(VoiceLanes& lanes, const LaneSettings& s, OutputStage& stage, float* frames) {
  static_assert(kAlongLanes == 2);
  if (lanes.lanes == 1) {
    return WithEnvelopeBranches<1>(lanes, [&]<bool kAttack, bool kReleased>() {
      return RunAlong<V, 1, kAttack, kReleased>(lanes, s, stage, frames);
    });
  }
  return WithEnvelopeBranches<2>(lanes, [&]<bool kAttack, bool kReleased>() {
    return RunAlong<V, 2, kAttack, kReleased>(lanes, s, stage, frames);
  });
}

}  // namespace
