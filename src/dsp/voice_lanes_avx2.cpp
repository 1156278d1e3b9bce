// The voice kernel at AVX2 width: 4, 8 or 16 lanes, integers eight per register, levels four,
// with the mix and the output filters run inside it. Compiled for AVX2 function by function.
#include <cstring>

#include "dsp/voice_lanes.h"

#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

// clang has no target pragma of GCC's kind; its attribute pragma gives every function the same.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
// Splitting a chunk's passes into one loop per statement would serialise what they interleave.
#pragma GCC optimize("no-tree-loop-distribution")
#endif

namespace {

// Entries i and i + 1 as one 32-bit word, entry i in the low half (the guard makes i = 255 safe).
inline int32_t LoadPair(const int16_t* table, uint32_t index) {
  int32_t pair;
  std::memcpy(&pair, table + index, sizeof pair);
  return pair;
}

// Lane k's index is byte 3 of its position (x86 is little-endian): one byte load per index.
inline __m128i LoadPairs(const int16_t* table, const uint32_t* positions) {
  const uint8_t* index = reinterpret_cast<const uint8_t*>(positions) + 3;
  __m128i pairs = _mm_cvtsi32_si128(LoadPair(table, index[0]));
  pairs = _mm_insert_epi32(pairs, LoadPair(table, index[4]), 1);
  pairs = _mm_insert_epi32(pairs, LoadPair(table, index[8]), 2);
  return _mm_insert_epi32(pairs, LoadPair(table, index[12]), 3);
}

// Vector operations on four lanes (one SSE register) and on eight (one AVX2 register), with the
// same names, so that one kernel serves both widths. The table reads load lane by lane from the
// stored positions: the AVX2 gather instruction is far slower than scalar loads on some
// processors (microcoded, or slowed by a security mitigation).
struct Narrow {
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
  template <int kBits> static Int ShiftLeft(Int a) { return _mm_slli_epi32(a, kBits); }
  template <int kBits> static Int ShiftRight(Int a) { return _mm_srli_epi32(a, kBits); }
  template <int kBits> static Int ShiftRightSigned(Int a) { return _mm_srai_epi32(a, kBits); }
  static Int Pairs(const int16_t* table, const uint32_t* positions) {
    return LoadPairs(table, positions);
  }
  // s2 times the levels of its lanes, rounded to float, stored at `out`.
  static void Scale(Int s2, const double* level, float* out) {
    const __m256d v = _mm256_mul_pd(_mm256_load_pd(level), _mm256_cvtepi32_pd(s2));
    _mm_storeu_ps(out, _mm256_cvtpd_ps(v));
  }
};

struct Wide {
  using Int = __m256i;
  static constexpr int32_t kWidth = 8;
  static Int Load(const uint32_t* p) { return _mm256_load_si256(reinterpret_cast<const Int*>(p)); }
  static void Store(uint32_t* p, Int v) { _mm256_store_si256(reinterpret_cast<Int*>(p), v); }
  static Int Set(int32_t x) { return _mm256_set1_epi32(x); }
  static Int Add(Int a, Int b) { return _mm256_add_epi32(a, b); }
  static Int Xor(Int a, Int b) { return _mm256_xor_si256(a, b); }
  static Int And(Int a, Int b) { return _mm256_and_si256(a, b); }
  static Int SubWords(Int a, Int b) { return _mm256_sub_epi16(a, b); }
  static Int MulAddWords(Int a, Int b) { return _mm256_madd_epi16(a, b); }
  template <int kBits> static Int ShiftLeft(Int a) { return _mm256_slli_epi32(a, kBits); }
  template <int kBits> static Int ShiftRight(Int a) { return _mm256_srli_epi32(a, kBits); }
  template <int kBits> static Int ShiftRightSigned(Int a) { return _mm256_srai_epi32(a, kBits); }
  static Int Pairs(const int16_t* table, const uint32_t* positions) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadPairs(table, positions)),
                                   LoadPairs(table, positions + 4), 1);
  }
  static void Scale(Int s2, const double* level, float* out) {
    const __m256d v0 =
        _mm256_mul_pd(_mm256_load_pd(level), _mm256_cvtepi32_pd(_mm256_castsi256_si128(s2)));
    const __m256d v1 = _mm256_mul_pd(_mm256_load_pd(level + 4),
                                     _mm256_cvtepi32_pd(_mm256_extracti128_si256(s2, 1)));
    _mm_store_ps(out, _mm256_cvtpd_ps(v0));
    _mm_store_ps(out + 4, _mm256_cvtpd_ps(v1));
  }
};

// w[i] + (((w[i+1] - w[i]) * f) >> 15) with i = position >> 24, f = (position >> 9) & 0x7FFF.
// The multiply-add of the word pair (w[i], w[i+1]) by (-f, f) is the exact product, and by
// (1, 0) it is w[i]; the result lies between the two entries, so it needs no reduction to 16 bits.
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

struct Envelope {
  __m256d goal;
  __m256d attack;
  __m256d released;
};

// RenderVoice's envelope step for four lanes at sample `i`, in the same operations and order.
template <bool kAttack, bool kReleased>
inline __m256d Step(__m256d level, const Envelope& e, __m256d decay, __m256d release, __m256d i) {
  __m256d goal = e.goal;
  __m256d coef = decay;
  if (kAttack) {
    const __m256d inAttack = _mm256_cmp_pd(i, e.attack, _CMP_LT_OQ);
    goal = _mm256_blendv_pd(goal, _mm256_set1_pd(kLaneAttackGoal), inAttack);
    coef = _mm256_blendv_pd(coef, _mm256_set1_pd(kLaneAttackRate), inAttack);
  }
  const __m256d next = _mm256_add_pd(level, _mm256_mul_pd(_mm256_sub_pd(goal, level), coef));
  if (!kReleased) return next;
  return _mm256_blendv_pd(next, _mm256_mul_pd(level, release), e.released);
}

// Rows of eight floats in, columns out: column k holds element k of each row.
inline void Transpose8(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
  const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
  const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
  const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
  const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// One chunk's sum over the voices: mix[i] = out[i][0] + out[i][1] + ... + out[i][lanes - 1],
// added in that order with each sum rounded to float, for i below `samples` (even). Eight (or
// four) samples at a time, blocks of lanes transposed so that each lane's samples fill a register.
template <int32_t kLanes>
inline void MixChunk(const float (&out)[kBlockChunkSamples][kLanes], int32_t lanes, int32_t samples,
                     float* mix) {
  int32_t i = 0;
  if (kLanes == 4) {
    for (; i + 4 <= samples; i += 4) {
      __m128 r0 = _mm_load_ps(out[i]);
      __m128 r1 = _mm_load_ps(out[i + 1]);
      __m128 r2 = _mm_load_ps(out[i + 2]);
      __m128 r3 = _mm_load_ps(out[i + 3]);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      const __m128 rows[3] = {r1, r2, r3};
      __m128 sum = r0;
      for (int32_t k = 1; k < lanes; ++k) sum = _mm_add_ps(sum, rows[k - 1]);
      _mm_storeu_ps(mix + i, sum);
    }
  } else {
    for (; i + 8 <= samples; i += 8) {
      __m256 sum = _mm256_setzero_ps();
      for (int32_t first = 0; first < lanes; first += 8) {
        __m256 rows[8];
        for (int32_t j = 0; j < 8; ++j) rows[j] = _mm256_load_ps(out[i + j] + first);
        Transpose8(rows);
        const int32_t last = lanes - first < 8 ? lanes - first : 8;
        int32_t k = 0;
        if (first == 0) sum = rows[k++];
        for (; k < last; ++k) sum = _mm256_add_ps(sum, rows[k]);
      }
      _mm256_storeu_ps(mix + i, sum);
    }
  }
  for (; i < samples; ++i) {
    float sum = out[i][0];
    for (int32_t k = 1; k < lanes; ++k) sum = sum + out[i][k];
    mix[i] = sum;
  }
}

// The first `kLanes` lanes over the run, chunk by chunk. Each chunk goes in three passes so that
// no long chain of dependent table reads holds it up: the phases, then the first reads beside
// the envelope (whose level is one chain of dependent steps), then the second reads with the
// output. The previous chunk's mix goes through the filters during the third pass, so that
// their chain of dependent steps (the DC blocker's feedback) overlaps the table reads.
template <typename V, int32_t kLanes, bool kAttack, bool kReleased>
int32_t RenderRun(VoiceLanes& lanes, const LaneSettings& s, LaneFilters& filters, float* frames) {
  using Int = typename V::Int;
  constexpr int32_t kGroups = kLanes / V::kWidth;
  constexpr int32_t kLevels = kLanes / 4;
  alignas(32) uint32_t phases[kBlockChunkSamples][kLanes];
  alignas(32) uint32_t positions[kBlockChunkSamples][kLanes];
  alignas(32) double levels[kBlockChunkSamples][kLanes];
  alignas(32) float out[kBlockChunkSamples][kLanes];
  alignas(32) float mix[kBlockChunkSamples];
  int32_t pending = 0;  // frames of `mix` still to filter, written from `frames` on
  Halfband hb = filters.halfband;
  DcBlocker dc = filters.dc;

  const Int shape = V::Set(s.shapeWord);
  const Int middle = V::Set(INT32_MIN);  // + 2^31: s1 = 0 reads mid-table
  Int phase[kGroups];
  Int increment[kGroups];
  for (int32_t g = 0; g < kGroups; ++g) {
    phase[g] = V::Load(lanes.phase + g * V::kWidth);
    increment[g] = V::Load(lanes.increment + g * V::kWidth);
  }
  const __m256d decay = _mm256_set1_pd(s.decay);
  const __m256d release = _mm256_set1_pd(s.release);
  const __m256d silence = _mm256_set1_pd(kSilenceLevel);
  Envelope envelope[kLevels];
  __m256d level[kLevels];
  for (int32_t r = 0; r < kLevels; ++r) {
    envelope[r].goal = _mm256_load_pd(lanes.goal + 4 * r);
    envelope[r].attack = _mm256_load_pd(lanes.attackSamples + 4 * r);
    envelope[r].released = _mm256_load_pd(reinterpret_cast<const double*>(lanes.released + 4 * r));
    level[r] = _mm256_load_pd(lanes.level + 4 * r);
  }

  int32_t done = 0;
  while (done < s.samples) {
    const int32_t count =
        s.samples - done < kBlockChunkSamples ? s.samples - done : kBlockChunkSamples;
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
        // s1 * 4096 * shape + 2^31 modulo 2^32.
        V::Store(positions[i] + g * V::kWidth,
                 V::Xor(V::template ShiftLeft<12>(V::MulAddWords(s1, shape)), middle));
      }
      const __m256d at = _mm256_set1_pd(done + i);
#pragma GCC unroll 4
      for (int32_t r = 0; r < kLevels; ++r) {
        _mm256_store_pd(levels[i] + 4 * r, level[r]);
        level[r] = Step<kAttack, kReleased>(level[r], envelope[r], decay, release, at);
      }
    }
    // One of the previous chunk's frames per pair of samples; only a run's last chunk is short,
    // and the frames its pairs leave go through the filters after it.
    for (int32_t i = 0; i < count; ++i) {
#pragma GCC unroll 4
      for (int32_t g = 0; g < kGroups; ++g) {
        const Int s2 = Interpolate<V>(s.table, positions[i] + g * V::kWidth);
        V::Scale(s2, levels[i] + g * V::kWidth, out[i] + g * V::kWidth);
      }
      const int32_t j = i >> 1;
      if ((i & 1) != 0 && j < pending) frames[j] = dc.Process(hb.Process(mix[2 * j], mix[2 * j + 1]));
    }
    for (int32_t j = count / kBlockOversampling; j < pending; ++j) {
      frames[j] = dc.Process(hb.Process(mix[2 * j], mix[2 * j + 1]));
    }
    frames += pending;
    MixChunk<kLanes>(out, lanes.lanes, count, mix);
    pending = count / kBlockOversampling;
    done += count;

    // The chunk's RenderVoice ends here: the level is stored as a float, and a voice below the
    // silence level stops, which ends the run.
    bool quiet = false;
    for (int32_t r = 0; r < kLevels; ++r) {
      level[r] = _mm256_cvtps_pd(_mm256_cvtpd_ps(level[r]));
      quiet |= _mm256_movemask_pd(_mm256_cmp_pd(level[r], silence, _CMP_LT_OQ)) != 0;
    }
    if (quiet) break;
  }
  for (int32_t j = 0; j < pending; ++j) frames[j] = dc.Process(hb.Process(mix[2 * j], mix[2 * j + 1]));

  for (int32_t g = 0; g < kGroups; ++g) V::Store(lanes.phase + g * V::kWidth, phase[g]);
  for (int32_t r = 0; r < kLevels; ++r) _mm256_store_pd(lanes.level + 4 * r, level[r]);
  filters.halfband = hb;
  filters.dc = dc;
  return done;
}

template <typename V, int32_t kLanes>
int32_t RenderWithEnvelope(VoiceLanes& lanes, const LaneSettings& s, LaneFilters& filters,
                           float* frames) {
  PadLanes(lanes, kLanes);
  bool attack = false;
  bool released = false;
  for (int32_t k = 0; k < kLanes; ++k) {
    attack |= lanes.attackSamples[k] > 0.0;
    released |= lanes.released[k] != 0;
  }
  if (attack) {
    return released ? RenderRun<V, kLanes, true, true>(lanes, s, filters, frames)
                    : RenderRun<V, kLanes, true, false>(lanes, s, filters, frames);
  }
  return released ? RenderRun<V, kLanes, false, true>(lanes, s, filters, frames)
                  : RenderRun<V, kLanes, false, false>(lanes, s, filters, frames);
}

}  // namespace

// Four, eight or sixteen lanes, whichever holds the voices.
int32_t RenderLanesAvx2(VoiceLanes& lanes, const LaneSettings& settings, LaneFilters& filters,
                        float* frames) {
  if (lanes.lanes <= 4) return RenderWithEnvelope<Narrow, 4>(lanes, settings, filters, frames);
  if (lanes.lanes <= 8) return RenderWithEnvelope<Wide, 8>(lanes, settings, filters, frames);
  return RenderWithEnvelope<Wide, 16>(lanes, settings, filters, frames);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

int32_t RenderLanesAvx2(VoiceLanes&, const LaneSettings&, LaneFilters&, float*) { return 0; }

#endif
