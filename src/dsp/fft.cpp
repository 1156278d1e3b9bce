// In-place radix-2 complex transform over separate float arrays.
#include "dsp/fft.h"

#include <cmath>

namespace {

// The transform's own value of pi, shorter than full precision.
constexpr double kFftPi = 3.14159265;

void BitReverse(float* re, float* im, int32_t n) {
  int32_t u = n / 2;
  for (int32_t i = 1; i < n - 1; ++i) {
    if (i < u) {
      float t = re[i];
      re[i] = re[u];
      re[u] = t;
      t = im[i];
      im[i] = im[u];
      im[u] = t;
    }
    int32_t v = n / 2;
    while (v <= u) {
      u -= v;
      v /= 2;
    }
    u += v;
  }
}

}  // namespace

void FftForward(float* re, float* im, int32_t q) {
  const int32_t n = int32_t{1} << (q + 1);
  BitReverse(re, im, n);
  for (int32_t s = 1; s <= q + 1; ++s) {
    const int32_t span = int32_t{1} << s;
    const int32_t half = span / 2;
    // The step is rounded to float; the running twiddle is carried in double through the stage.
    const float c = static_cast<float>(std::cos(kFftPi / half));
    const float d = static_cast<float>(-std::sin(kFftPi / half));
    double wr = 1.0;
    double wi = 0.0;
    for (int32_t j = 0; j < half; ++j) {
      for (int32_t i = j; i < n; i += span) {
        const int32_t p = i + half;
        const double tr = wr * re[p] - wi * im[p];
        const double ti = wr * im[p] + wi * re[p];
        const double xr = re[i];
        const double xi = im[i];
        re[p] = static_cast<float>(xr - tr);
        im[p] = static_cast<float>(xi - ti);
        re[i] = static_cast<float>(xr + tr);
        im[i] = static_cast<float>(xi + ti);
      }
      const double nr = wr * c - wi * d;
      wi = wr * d + wi * c;
      wr = nr;
    }
  }
}

void FftInverse(float* re, float* im, int32_t q) {
  const int32_t n = int32_t{1} << (q + 1);
  for (int32_t i = 0; i < n; ++i) im[i] = -im[i];
  FftForward(re, im, q);
  const float scale = 1.0f / static_cast<float>(n);
  for (int32_t i = 0; i < n; ++i) {
    re[i] = re[i] * scale;
    im[i] = im[i] * -scale;
  }
}
