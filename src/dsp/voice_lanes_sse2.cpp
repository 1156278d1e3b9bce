// The voice kernel at SSE2 width: 4 to 16 lanes, integers four per register, levels two.
// SSE2 is what every processor running the 32-bit library has.
#include <cstring>

#include "dsp/voice_lanes.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace {

constexpr int32_t kWidth = 4;  // lanes per integer register

// Entries i and i + 1 as one 32-bit word, entry i in the low half (the guard makes i = 255 safe).
inline int32_t LoadPair(const int16_t* table, uint32_t index) {
  int32_t pair;
  std::memcpy(&pair, table + index, sizeof pair);
  return pair;
}

// w[i] + (((w[i+1] - w[i]) * f) >> 15) for four stored positions, i = position >> 24 and
// f = (position >> 9) & 0x7FFF. Lane k's index is byte 3 of its position (x86 is little-endian),
// read back with one byte load. The multiply-add of the word pair (w[i], w[i+1]) by (-f, f) is
// the exact product, and by (1, 0) it is w[i]; the result lies between the two entries, so it
// needs no reduction to 16 bits.
inline __m128i Interpolate(const int16_t* table, const uint32_t* stored) {
  const uint8_t* index = reinterpret_cast<const uint8_t*>(stored) + 3;
  const __m128i pair = _mm_set_epi32(LoadPair(table, index[12]), LoadPair(table, index[8]),
                                     LoadPair(table, index[4]), LoadPair(table, index[0]));
  const __m128i position = _mm_load_si128(reinterpret_cast<const __m128i*>(stored));
  const __m128i fraction = _mm_and_si128(_mm_slli_epi32(position, 7), _mm_set1_epi32(0x7FFF0000));
  const __m128i weights = _mm_sub_epi16(fraction, _mm_srli_epi32(fraction, 16));
  const __m128i step = _mm_srai_epi32(_mm_madd_epi16(pair, weights), 15);
  return _mm_add_epi32(_mm_madd_epi16(pair, _mm_set1_epi32(1)), step);
}

inline __m128d Select(__m128d mask, __m128d yes, __m128d no) {
  return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

struct Envelope {
  __m128d goal;
  __m128d attack;
  __m128d released;
};

// RenderVoice's envelope step for two lanes at sample `i`, in the same operations and order.
template <bool kAttack, bool kReleased>
inline __m128d Step(__m128d level, const Envelope& e, __m128d decay, __m128d release, __m128d i) {
  __m128d goal = e.goal;
  __m128d coef = decay;
  if (kAttack) {
    const __m128d inAttack = _mm_cmplt_pd(i, e.attack);
    goal = Select(inAttack, _mm_set1_pd(kLaneAttackGoal), goal);
    coef = Select(inAttack, _mm_set1_pd(kLaneAttackRate), coef);
  }
  const __m128d next = _mm_add_pd(level, _mm_mul_pd(_mm_sub_pd(goal, level), coef));
  if (!kReleased) return next;
  return Select(e.released, _mm_mul_pd(level, release), next);
}

// The first `kLanes` lanes over the run, chunk by chunk, in the AVX2 kernel's two passes: the
// first reads beside the envelope's chain of steps, then the second reads with the output.
template <int32_t kLanes, bool kAttack, bool kReleased>
int32_t RenderRun(VoiceLanes& lanes, const LaneSettings& s, LaneOutput& out) {
  constexpr int32_t kGroups = kLanes / kWidth;
  constexpr int32_t kLevels = kLanes / 2;
  alignas(16) uint32_t phases[kBlockChunkSamples][kLanes];
  alignas(16) uint32_t positions[kBlockChunkSamples][kLanes];
  alignas(16) double levels[kBlockChunkSamples][kLanes];

  const __m128i shape = _mm_set1_epi32(s.shapeWord);
  const __m128i middle = _mm_set1_epi32(INT32_MIN);  // + 2^31: s1 = 0 reads mid-table
  __m128i phase[kGroups];
  for (int32_t g = 0; g < kGroups; ++g) {
    phase[g] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.phase + g * kWidth));
  }
  const __m128d decay = _mm_set1_pd(s.decay);
  const __m128d release = _mm_set1_pd(s.release);
  const __m128d silence = _mm_set1_pd(kSilenceLevel);
  Envelope envelope[kLevels];
  __m128d level[kLevels];
  for (int32_t r = 0; r < kLevels; ++r) {
    envelope[r].goal = _mm_load_pd(lanes.goal + 2 * r);
    envelope[r].attack = _mm_load_pd(lanes.attackSamples + 2 * r);
    envelope[r].released = _mm_load_pd(reinterpret_cast<const double*>(lanes.released + 2 * r));
    level[r] = _mm_load_pd(lanes.level + 2 * r);
  }

  int32_t done = 0;
  while (done < s.samples) {
    const int32_t count =
        s.samples - done < kBlockChunkSamples ? s.samples - done : kBlockChunkSamples;
    for (int32_t i = 0; i < count; ++i) {
#pragma GCC unroll 4
      for (int32_t g = 0; g < kGroups; ++g) {
        uint32_t* stored = phases[i] + g * kWidth;
        _mm_store_si128(reinterpret_cast<__m128i*>(stored), phase[g]);
        const __m128i s1 = Interpolate(s.table, stored);
        // s1 * 4096 * shape + 2^31 modulo 2^32.
        const __m128i p2 = _mm_xor_si128(_mm_slli_epi32(_mm_madd_epi16(s1, shape), 12), middle);
        _mm_store_si128(reinterpret_cast<__m128i*>(positions[i] + g * kWidth), p2);
        const __m128i increment =
            _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.increment + g * kWidth));
        phase[g] = _mm_add_epi32(phase[g], increment);
      }
      const __m128d at = _mm_set1_pd(done + i);
#pragma GCC unroll 8
      for (int32_t r = 0; r < kLevels; ++r) {
        _mm_store_pd(levels[i] + 2 * r, level[r]);
        level[r] = Step<kAttack, kReleased>(level[r], envelope[r], decay, release, at);
      }
    }
    for (int32_t i = 0; i < count; ++i) {
#pragma GCC unroll 4
      for (int32_t g = 0; g < kGroups; ++g) {
        const __m128i s2 = Interpolate(s.table, positions[i] + g * kWidth);
        const double* l = levels[i] + g * kWidth;
        const __m128d v0 = _mm_mul_pd(_mm_load_pd(l), _mm_cvtepi32_pd(s2));
        const __m128d v1 = _mm_mul_pd(_mm_load_pd(l + 2), _mm_cvtepi32_pd(_mm_shuffle_epi32(s2, 0x0E)));
        _mm_storeu_ps(out[done + i] + g * kWidth,
                      _mm_movelh_ps(_mm_cvtpd_ps(v0), _mm_cvtpd_ps(v1)));
      }
    }
    done += count;

    // The chunk's RenderVoice ends here: the level is stored as a float, and a voice below the
    // silence level stops, which ends the run.
    bool quiet = false;
    for (int32_t r = 0; r < kLevels; ++r) {
      level[r] = _mm_cvtps_pd(_mm_cvtpd_ps(level[r]));
      quiet |= _mm_movemask_pd(_mm_cmplt_pd(level[r], silence)) != 0;
    }
    if (quiet) break;
  }

  for (int32_t g = 0; g < kGroups; ++g) {
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes.phase + g * kWidth), phase[g]);
  }
  for (int32_t r = 0; r < kLevels; ++r) _mm_store_pd(lanes.level + 2 * r, level[r]);
  return done;
}

template <int32_t kLanes>
int32_t RenderWithEnvelope(VoiceLanes& lanes, const LaneSettings& s, LaneOutput& out) {
  PadLanes(lanes, kLanes);
  bool attack = false;
  bool released = false;
  for (int32_t k = 0; k < kLanes; ++k) {
    attack |= lanes.attackSamples[k] > 0.0;
    released |= lanes.released[k] != 0;
  }
  if (attack) {
    return released ? RenderRun<kLanes, true, true>(lanes, s, out)
                    : RenderRun<kLanes, true, false>(lanes, s, out);
  }
  return released ? RenderRun<kLanes, false, true>(lanes, s, out)
                  : RenderRun<kLanes, false, false>(lanes, s, out);
}

}  // namespace

int32_t RenderLanesSse2(VoiceLanes& lanes, const LaneSettings& settings, LaneOutput& out) {
  if (lanes.lanes <= 4) return RenderWithEnvelope<4>(lanes, settings, out);
  if (lanes.lanes <= 8) return RenderWithEnvelope<8>(lanes, settings, out);
  if (lanes.lanes <= 12) return RenderWithEnvelope<12>(lanes, settings, out);
  return RenderWithEnvelope<16>(lanes, settings, out);
}

// Four samples at a time: blocks of four lanes transposed so that each lane's samples fill a
// register, then added lane after lane.
void MixLanesSse2(const LaneOutput& out, int32_t lanes, int32_t samples, float* mix) {
  int32_t i = 0;
  for (; i + 4 <= samples; i += 4) {
    __m128 sum = _mm_setzero_ps();
    for (int32_t first = 0; first < lanes; first += 4) {
      __m128 r0 = _mm_loadu_ps(out[i] + first);
      __m128 r1 = _mm_loadu_ps(out[i + 1] + first);
      __m128 r2 = _mm_loadu_ps(out[i + 2] + first);
      __m128 r3 = _mm_loadu_ps(out[i + 3] + first);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      const __m128 column[4] = {r0, r1, r2, r3};
      const int32_t last = lanes - first < 4 ? lanes - first : 4;
      int32_t k = 0;
      if (first == 0) sum = column[k++];
      for (; k < last; ++k) sum = _mm_add_ps(sum, column[k]);
    }
    _mm_storeu_ps(mix + i, sum);
  }
  for (; i < samples; ++i) {
    float sum = out[i][0];
    for (int32_t k = 1; k < lanes; ++k) sum = sum + out[i][k];
    mix[i] = sum;
  }
}

#else

int32_t RenderLanesSse2(VoiceLanes&, const LaneSettings&, LaneOutput&) { return 0; }
void MixLanesSse2(const LaneOutput&, int32_t, int32_t, float*) {}

#endif
