// The voice kernel at AVX2 width: integers four or eight per register, levels four. Compiled for
// AVX2 function by function; run only where the CPU has it.
#include "dsp/voice_lanes.h"

#if defined(VORNELLE_AVX2_KERNEL)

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

#include "dsp/voice_lanes_kernel.h"

namespace {

// Lane by lane from the stored positions: the AVX2 gather instruction is far slower than scalar
// loads on some processors (microcoded, or slowed by a security mitigation).
inline __m128i LoadPairs(const int16_t* table, const uint32_t* positions) {
  __m128i pairs = _mm_cvtsi32_si128(LoadPair(table, IndexOf(positions, 0)));
  pairs = _mm_insert_epi32(pairs, LoadPair(table, IndexOf(positions, 1)), 1);
  pairs = _mm_insert_epi32(pairs, LoadPair(table, IndexOf(positions, 2)), 2);
  return _mm_insert_epi32(pairs, LoadPair(table, IndexOf(positions, 3)), 3);
}

// The levels four to a register, for both integer widths.
struct Avx2Real {
  using Real = __m256d;
  static constexpr int32_t kRealWidth = 4;
  static Real LoadReal(const double* p) { return _mm256_load_pd(p); }
  static void StoreReal(double* p, Real v) { _mm256_store_pd(p, v); }
  static Real SetReal(double x) { return _mm256_set1_pd(x); }
  static Real Less(Real a, Real b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static Real Select(Real mask, Real yes, Real no) { return _mm256_blendv_pd(no, yes, mask); }
  static bool AnyBelow(Real a, Real b) { return _mm256_movemask_pd(Less(a, b)) != 0; }
  static Real RoundToFloat(Real a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
};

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

// MixLanesBy4's sum eight samples at a time, blocks of eight lanes transposed.
template <int32_t kLanes>
inline void MixLanesBy8(const float (&out)[kChunkSamples][kLanes], int32_t samples, float* mix) {
  int32_t i = 0;
  for (; i + 8 <= samples; i += 8) {
    __m256 sum = _mm256_setzero_ps();
#pragma GCC unroll 2
    for (int32_t first = 0; first < kLanes; first += 8) {
      __m256 rows[8];
      for (int32_t j = 0; j < 8; ++j) rows[j] = _mm256_load_ps(out[i + j] + first);
      Transpose8(rows);
      sum = first == 0 ? rows[0] : _mm256_add_ps(sum, rows[0]);
      for (int32_t k = 1; k < 8; ++k) sum = _mm256_add_ps(sum, rows[k]);
    }
    _mm256_storeu_ps(mix + i, sum);
  }
  MixTail<kLanes>(out, i, samples, mix);
}

// Integers four per register, levels four.
struct Narrow : FourInts, Avx2Real {
  static Int Pairs(const int16_t* table, const uint32_t* positions) {
    return LoadPairs(table, positions);
  }
  static void Scale(Int s2, const double* level, float* out) {
    const __m256d v = _mm256_mul_pd(_mm256_load_pd(level), _mm256_cvtepi32_pd(s2));
    _mm_store_ps(out, _mm256_cvtpd_ps(v));
  }
  template <int32_t kLanes>
  static void Mix(const float (&out)[kChunkSamples][kLanes], int32_t samples, float* mix) {
    MixLanesBy4<kLanes>(out, samples, mix);
  }
};

// Integers eight per register.
struct Wide : Avx2Real {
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
  template <int kBits>
  static Int ShiftLeft(Int a) {
    return _mm256_slli_epi32(a, kBits);
  }
  template <int kBits>
  static Int ShiftRight(Int a) {
    return _mm256_srli_epi32(a, kBits);
  }
  template <int kBits>
  static Int ShiftRightSigned(Int a) {
    return _mm256_srai_epi32(a, kBits);
  }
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
  template <int32_t kLanes>
  static void Mix(const float (&out)[kChunkSamples][kLanes], int32_t samples, float* mix) {
    MixLanesBy8<kLanes>(out, samples, mix);
  }
};

}  // namespace

const LaneKernel kAvx2Kernel{AcrossInFours<Narrow, Wide>, RenderAlong<Wide>};

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
