// The peak meter: a sample's magnitude read in dBFS (0 at full scale), never below -90; a peak
// held for 300 ms, so that a reader 30 times a second sees every clip, then falling 60 dB a
// second to the floor; the same readings whatever the block size.
#include "live/level_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kRate = 48000;
constexpr int32_t kHoldFrames = 14400;          // 300 ms at 48000 Hz
constexpr double kFallPerFrame = 60.0 / kRate;  // dB

// A meter at kRate that has measured `samples` in blocks of `block`.
LevelMeter Measured(const std::vector<float>& samples, int32_t block = 256) {
  LevelMeter m;
  m.Init(kRate);
  const int32_t n = static_cast<int32_t>(samples.size());
  for (int32_t done = 0; done < n; done += block) {
    m.Process(samples.data() + done, std::min(block, n - done));
  }
  return m;
}

TEST(LevelMeter, ReadsThePeakInDbfs) {
  struct Row {
    std::vector<float> samples;
    double db;
    const char* why;
  };
  const Row kRows[] = {
      {{}, -90.0, "nothing measured: the floor"},
      {{0.0f, 0.0f}, -90.0, "silence: the floor, not minus infinity"},
      {{1.0f}, 0.0, "full scale"},
      {{0.2f, -1.0f, 0.3f}, 0.0, "a negative peak counts by its magnitude"},
      {{0.5f}, -6.0205999132796239, "half"},
      {{2.0f}, 6.0205999132796239, "past full scale reads above 0"},
      {{0.1f, 0.001f}, -20.0, "the loudest sample, not the last"},
      {{3.1622776e-5f}, -90.0, "at the floor"},
      {{1e-6f}, -90.0, "below the floor: the floor"},
  };
  for (const Row& r : kRows) EXPECT_NEAR(Measured(r.samples).Db(), r.db, 1e-6) << r.why;
}

TEST(LevelMeter, HoldsAPeakFor300MsThenFalls60DbASecond) {
  std::vector<float> samples(static_cast<size_t>(3 * kRate), 0.0f);
  samples[0] = 1.0f;
  struct Row {
    int32_t frames;  // measured so far
    double db;
    const char* why;
  };
  const Row kRows[] = {
      {1, 0.0, "the peak at once"},
      {kHoldFrames, 0.0, "held"},
      {kHoldFrames + 1, 0.0, "the last frame held"},
      {kHoldFrames + 2, -kFallPerFrame, "the first frame falling"},
      {kHoldFrames + 1 + kRate / 10, -6.0, "100 ms later, 6 dB down"},
      {kHoldFrames + 1 + kRate, -60.0, "a second later, 60 dB down"},
      {kHoldFrames + 1 + kRate * 3 / 2, -90.0, "1.5 s later at the floor"},
      {3 * kRate, -90.0, "and stays there"},
  };
  for (const Row& r : kRows) {
    const std::vector<float> part(samples.begin(), samples.begin() + r.frames);
    EXPECT_NEAR(Measured(part).Db(), r.db, 1e-6) << r.why;
  }
  EXPECT_EQ(Measured(samples).peak, 0.0) << "below the floor the peak is 0, never subnormal";
}

TEST(LevelMeter, AReaderThirtyTimesASecondSeesEveryClip) {
  constexpr int32_t kReadFrames = kRate / 30;
  // One clipping sample at each place between two reads, then the next read.
  for (int32_t at : {0, 1, kReadFrames / 2, kReadFrames - 1}) {
    std::vector<float> samples(static_cast<size_t>(3 * kReadFrames), 0.1f);
    samples[kReadFrames + at] = 1.0f;
    LevelMeter m = Measured(std::vector<float>(samples.begin(), samples.begin() + kReadFrames));
    m.Process(samples.data() + kReadFrames, kReadFrames);
    EXPECT_NEAR(m.Db(), 0.0, 1e-9) << "clip at " << at;
    m.Process(samples.data() + 2 * kReadFrames, kReadFrames);
    EXPECT_NEAR(m.Db(), 0.0, 1e-9) << "and at the read after it";
  }
}

TEST(LevelMeter, ALouderSampleRestartsTheHoldAQuieterOneDoesNot) {
  std::vector<float> samples(static_cast<size_t>(kHoldFrames * 2), 0.0f);
  samples[0] = 0.5f;
  samples[1000] = 0.25f;  // quieter: no new hold
  LevelMeter quieter = Measured(samples);
  samples[1000] = 1.0f;  // louder: held from here
  LevelMeter louder = Measured(samples);
  const int32_t falling = 2 * kHoldFrames - 1 - kHoldFrames;  // frames falling after frame 0's hold
  EXPECT_NEAR(quieter.Db(), -6.0205999132796239 - kFallPerFrame * falling, 1e-6);
  EXPECT_NEAR(louder.Db(), -kFallPerFrame * (falling - 1000), 1e-6);
}

// Blocks of 1 take every sample one by one; longer ones pass over held stretches a chunk at a
// time. Both must read the same at every block's end.
TEST(LevelMeter, ReadsTheSameWhateverTheBlockSize) {
  std::vector<float> decaying(static_cast<size_t>(kRate));
  std::vector<float> clicks(static_cast<size_t>(kRate));
  for (size_t i = 0; i < decaying.size(); ++i) {
    decaying[i] = static_cast<float>(std::sin(i * 0.01) * std::exp(-3.0 * i / kRate));
    // Clicks louder and quieter than the held peak, at odd places inside the stretches.
    clicks[i] = i % 4999 == 17 ? static_cast<float>((i % 3 + 1) * 0.3) : 0.01f;
  }
  for (const std::vector<float>* samples : {&decaying, &clicks}) {
    const std::vector<float>& s = *samples;
    for (int32_t block : {33, 256, 1600}) {
      LevelMeter one, many;
      one.Init(kRate);
      many.Init(kRate);
      for (size_t done = 0; done < s.size(); done += block) {
        const int32_t n = std::min<int32_t>(block, static_cast<int32_t>(s.size() - done));
        for (int32_t i = 0; i < n; ++i) one.Process(&s[done + i], 1);
        many.Process(&s[done], n);
        ASSERT_EQ(many.Db(), one.Db()) << "blocks of " << block << ", frame " << done;
        ASSERT_EQ(many.holdLeft, one.holdLeft) << "blocks of " << block << ", frame " << done;
      }
    }
  }
}

TEST(LevelMeter, NullSamplesAreSilenceAndResetGoesBackToTheFloor) {
  LevelMeter m = Measured({1.0f});
  m.Process(nullptr, kHoldFrames + kRate / 10);
  EXPECT_NEAR(m.Db(), -6.0, 1e-6) << "time passed as silence";
  m.Reset();
  EXPECT_EQ(m.Db(), -90.0);
  m.Process(nullptr, 10);
  EXPECT_EQ(m.Db(), -90.0);
}

}  // namespace
