// The voice kernel at SSE2 width: integers four per register, levels two. SSE2 alone (no later
// instruction set) is what the 32-bit library and the browser build can count on.
#include "dsp/voice_lanes.h"

#if defined(VORNELLE_SSE2_KERNEL)

#include "dsp/voice_lanes_kernel.h"

namespace {

struct Sse2 : FourInts {
  using Real = __m128d;
  static constexpr int32_t kRealWidth = 2;

  static Int Pairs(const int16_t* table, const uint32_t* positions) {
#if defined(__x86_64__)
    // Two lanes' pairs joined in a 64-bit integer register: two moves into the vector register
    // and one shuffle, where four moves and three shuffles would take the vector units' time.
    return _mm_set_epi64x(JoinedPairs(table, positions + 2), JoinedPairs(table, positions));
#else
    return _mm_set_epi32(
        LoadPair(table, IndexOf(positions, 3)), LoadPair(table, IndexOf(positions, 2)),
        LoadPair(table, IndexOf(positions, 1)), LoadPair(table, IndexOf(positions, 0)));
#endif
  }

  // The pairs of lanes 0 and 1 at `positions`, lane 0's in the low half.
  static int64_t JoinedPairs(const int16_t* table, const uint32_t* positions) {
    const uint64_t low = static_cast<uint32_t>(LoadPair(table, IndexOf(positions, 0)));
    const uint64_t high = static_cast<uint32_t>(LoadPair(table, IndexOf(positions, 1)));
    return static_cast<int64_t>(low | high << 32);
  }

  static Real LoadReal(const double* p) { return _mm_load_pd(p); }
  static void StoreReal(double* p, Real v) { _mm_store_pd(p, v); }
  static Real SetReal(double x) { return _mm_set1_pd(x); }
  static Real Less(Real a, Real b) { return _mm_cmplt_pd(a, b); }
  static Real Select(Real mask, Real yes, Real no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
  }
  static bool AnyBelow(Real a, Real b) { return _mm_movemask_pd(_mm_cmplt_pd(a, b)) != 0; }
  static Real RoundToFloat(Real a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }

  static void Scale(Int s2, const double* level, float* out) {
    const Real v0 = _mm_mul_pd(_mm_load_pd(level), _mm_cvtepi32_pd(s2));
    const Real v1 =
        _mm_mul_pd(_mm_load_pd(level + 2), _mm_cvtepi32_pd(_mm_shuffle_epi32(s2, 0x0E)));
    _mm_store_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(v0), _mm_cvtpd_ps(v1)));
  }

  template <int32_t kLanes>
  static void Mix(const float (&out)[kChunkSamples][kLanes], int32_t samples, float* mix) {
    MixLanesBy4<kLanes>(out, samples, mix);
  }
};

}  // namespace

// Registers of four integers only: every lane count on the same traits.
const LaneKernel kSse2Kernel{AcrossInFours<Sse2, Sse2>, RenderAlong<Sse2>};

#endif
