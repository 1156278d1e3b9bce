// The output's volume: dB as a gain by 10^(dB/20), exactly 1 at 0 dB; a setting held inside
// -60..+6 dB with NaN keeping the last one; a change ramped in a straight line over 5 ms, the
// same whatever the block size; at 0 dB the samples untouched, at any other settled setting
// each scaled with one rounding.
#include "live/volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kRate = 48000;
constexpr int32_t kRampFrames = 240;  // 5 ms at 48000 Hz

TEST(GainFromDb, IsTenToTheTwentiethOfTheDb) {
  struct Row {
    double db;
    double gain;  // published values of 10^(dB/20)
    const char* why;
  };
  const Row kRows[] = {
      {20.0, 10.0, "a decade"},
      {-20.0, 0.1, "a tenth"},
      {-60.0, 0.001, "the Volume's bottom: a thousandth"},
      {6.0, 1.9952623149688795, "the Volume's top"},
      {-6.0205999132796239, 0.5, "half"},
      {-90.0, 3.1622776601683795e-05, "the meter's floor"},
  };
  for (const Row& r : kRows) EXPECT_NEAR(GainFromDb(r.db), r.gain, r.gain * 1e-15) << r.why;
  EXPECT_EQ(GainFromDb(0.0), 1.0) << "0 dB keeps the samples as they are";
  EXPECT_EQ(GainFromDb(-0.0), 1.0);
}

// A Volume at `db`, settled.
Volume At(float db) {
  Volume v;
  v.Init(kRate);
  v.Set(db);
  v.Settle();
  return v;
}

TEST(Volume, HoldsItsSettingInsideTheRange) {
  struct Row {
    float set;
    float held;
    const char* why;
  };
  const Row kRows[] = {
      {-60.0f, -60.0f, "the bottom is taken"}, {-61.0f, -60.0f, "a dB past the bottom"},
      {-kInf, -60.0f, "minus infinity"},       {6.0f, 6.0f, "the top is taken"},
      {7.0f, 6.0f, "a dB past the top"},       {kInf, 6.0f, "infinity"},
      {-12.5f, -12.5f, "inside: as set"},
  };
  for (const Row& r : kRows) {
    Volume v = At(r.set);
    EXPECT_EQ(v.db, r.held) << r.why;
    EXPECT_EQ(v.gain, GainFromDb(r.held)) << r.why;
  }
  Volume v = At(-9.0f);
  v.Set(std::nanf(""));
  EXPECT_EQ(v.db, -9.0f) << "NaN keeps the last setting";
  EXPECT_FALSE(v.Ramping()) << "and starts no ramp";
}

TEST(Volume, AtZeroDbLeavesEverySampleAsItIs) {
  const float kOdd[] = {0.0f, -0.0f, 1e-40f, -1e-45f,       1.0f,   -0.99999994f,
                        8.0f, kInf,  -kInf,  std::nanf(""), 3.4e38f};
  std::vector<float> samples(std::begin(kOdd), std::end(kOdd));
  Volume v;
  v.Init(kRate);
  v.Process(samples.data(), static_cast<int32_t>(samples.size()));
  EXPECT_EQ(std::memcmp(samples.data(), kOdd, sizeof kOdd), 0) << "at Init";
  // Away and back: once the ramp back is over, the samples are untouched again.
  v.Set(-20.0f);
  v.Process(nullptr, kRampFrames);
  v.Set(0.0f);
  v.Process(nullptr, kRampFrames);
  v.Process(samples.data(), static_cast<int32_t>(samples.size()));
  EXPECT_EQ(std::memcmp(samples.data(), kOdd, sizeof kOdd), 0) << "after a ramp back to 0 dB";
}

TEST(Volume, SettledScalesEachSampleWithOneRounding) {
  const float kSamples[] = {1.0f, -0.73f, 0.1234567f, 1e-5f, -3.99f, 0.5f, 7.25f};
  for (float db : {-60.0f, -20.0f, -6.0f, -0.1f, 0.1f, 3.0f, 6.0f}) {
    SCOPED_TRACE(db);
    Volume v = At(db);
    std::vector<float> out(std::begin(kSamples), std::end(kSamples));
    v.Process(out.data(), static_cast<int32_t>(out.size()));
    const double gain = std::pow(10.0, db / 20.0);
    for (size_t i = 0; i < out.size(); ++i) {
      // One rounding to the nearest float: within half the spacing of floats around the result
      // (and a hair for the double the product is formed in).
      const double exact = static_cast<double>(kSamples[i]) * gain;
      const float mag = std::fabs(out[i]);
      const double halfUlp = (static_cast<double>(std::nextafter(mag, kInf)) - mag) / 2;
      EXPECT_LE(std::fabs(out[i] - exact), halfUlp * (1 + 1e-9)) << kSamples[i];
    }
  }
}

// The gains a run of ones comes out with, in blocks of `block` frames.
std::vector<float> RampOfOnes(float from, float to, int32_t frames, int32_t block) {
  Volume v = At(from);
  v.Set(to);
  std::vector<float> out(static_cast<size_t>(frames), 1.0f);
  for (int32_t done = 0; done < frames; done += block) {
    v.Process(out.data() + done, std::min(block, frames - done));
  }
  return out;
}

TEST(Volume, AChangeRampsInAStraightLineOverFiveMilliseconds) {
  struct Row {
    float from, to;
  };
  for (const Row& r : {Row{0.0f, -60.0f}, Row{-60.0f, 6.0f}, Row{6.0f, 0.0f}, Row{-3.0f, -4.0f}}) {
    SCOPED_TRACE(testing::Message() << r.from << " dB to " << r.to << " dB");
    const double a = GainFromDb(r.from);
    const double b = GainFromDb(r.to);
    const std::vector<float> out = RampOfOnes(r.from, r.to, 2 * kRampFrames, 1);
    EXPECT_EQ(out[0], static_cast<float>(a)) << "the first frame is at the gain reached so far";
    for (int32_t i = 0; i < kRampFrames; ++i) {
      const double line = a + (b - a) * i / kRampFrames;
      ASSERT_NEAR(out[i], line, 1e-6) << "frame " << i;
    }
    for (int32_t i = kRampFrames; i < 2 * kRampFrames; ++i) {
      ASSERT_EQ(out[i], static_cast<float>(b)) << "settled from frame " << kRampFrames;
    }
    for (int32_t block : {7, 64, 239, 240, 4096}) {
      EXPECT_EQ(RampOfOnes(r.from, r.to, 2 * kRampFrames, block), out) << "blocks of " << block;
    }
  }
}

TEST(Volume, AChangeDuringARampStartsFromWhereTheGainIs) {
  Volume v = At(0.0f);
  v.Set(-60.0f);
  v.Process(nullptr, kRampFrames / 2);  // halfway: 1 - 0.999 / 2
  const double halfway = v.gain;
  EXPECT_NEAR(halfway, (1.0 + 0.001) / 2, 1e-12) << "a null buffer moves the ramp on";
  v.Set(6.0f);
  float one = 1.0f;
  v.Process(&one, 1);
  EXPECT_EQ(one, static_cast<float>(halfway)) << "no jump at the second change";
  v.Process(nullptr, kRampFrames);
  EXPECT_EQ(v.gain, GainFromDb(6.0));
  EXPECT_FALSE(v.Ramping());
  v.Set(6.0f);
  EXPECT_FALSE(v.Ramping()) << "the same setting again starts nothing";
}

TEST(Volume, RampLastsFiveMillisecondsAtEveryRate) {
  struct Row {
    int32_t rate;
    int32_t frames;
  };
  for (const Row& r : {Row{8000, 40}, Row{44100, 221}, Row{48000, 240}, Row{768000, 3840}}) {
    Volume v;
    v.Init(r.rate);
    EXPECT_EQ(v.rampFrames, r.frames) << r.rate;
  }
}

}  // namespace
