// The transform against a direct double-precision DFT, and the inverse as a round trip.
#include "dsp/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

std::vector<std::complex<double>> DirectDft(const std::vector<float>& re,
                                            const std::vector<float>& im) {
  const size_t n = re.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0.0;
    for (size_t t = 0; t < n; ++t) {
      const double angle = -2.0 * M_PI * static_cast<double>(k * t % n) / static_cast<double>(n);
      sum += std::complex<double>(re[t], im[t]) * std::polar(1.0, angle);
    }
    out[k] = sum;
  }
  return out;
}

// A fixed, irregular complex signal.
void Signal(size_t n, std::vector<float>& re, std::vector<float>& im) {
  re.resize(n);
  im.resize(n);
  for (size_t i = 0; i < n; ++i) {
    re[i] = static_cast<float>(std::sin(0.7 * i) + 0.25 * std::cos(3.1 * i * i));
    im[i] = static_cast<float>(0.5 * std::cos(1.3 * i) - 0.1 * i / n);
  }
}

TEST(Fft, ForwardMatchesDirectTransformAtEverySize) {
  // q counts one less than the power of two: q = 7 is the generator's 256 points.
  for (int32_t q = 0; q <= 7; ++q) {
    const size_t n = size_t{1} << (q + 1);
    std::vector<float> re, im;
    Signal(n, re, im);
    const auto expected = DirectDft(re, im);
    FftForward(re.data(), im.data(), q);
    for (size_t k = 0; k < n; ++k) {
      // Float storage between stages and the short pi leave errors far below 1e-4 of the scale.
      EXPECT_NEAR(re[k], expected[k].real(), 2e-4 * std::sqrt(n)) << "q=" << q << " bin " << k;
      EXPECT_NEAR(im[k], expected[k].imag(), 2e-4 * std::sqrt(n)) << "q=" << q << " bin " << k;
    }
  }
}

TEST(Fft, ForwardOfAnImpulseIsFlat) {
  std::vector<float> re(256, 0.0f), im(256, 0.0f);
  re[0] = 1.0f;
  FftForward(re.data(), im.data(), 7);
  for (size_t k = 0; k < 256; ++k) {
    EXPECT_EQ(re[k], 1.0f) << k;
    EXPECT_EQ(im[k], 0.0f) << k;
  }
}

TEST(Fft, InverseUndoesForwardWithScaling) {
  std::vector<float> re, im;
  Signal(256, re, im);
  const std::vector<float> re0 = re, im0 = im;
  FftForward(re.data(), im.data(), 7);
  FftInverse(re.data(), im.data(), 7);
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_NEAR(re[i], re0[i], 1e-5) << i;
    EXPECT_NEAR(im[i], im0[i], 1e-5) << i;
  }
}

TEST(Fft, InverseOfOneBinIsAPhasor) {
  // X[3] = 256 gives x[t] = e^(2 pi i 3t/256): the inverse's sign and its 1/N.
  std::vector<float> re(256, 0.0f), im(256, 0.0f);
  re[3] = 256.0f;
  FftInverse(re.data(), im.data(), 7);
  for (size_t t = 0; t < 256; ++t) {
    const double angle = 2.0 * M_PI * 3.0 * t / 256.0;
    EXPECT_NEAR(re[t], std::cos(angle), 1e-5) << t;
    EXPECT_NEAR(im[t], std::sin(angle), 1e-5) << t;
  }
}

}  // namespace
