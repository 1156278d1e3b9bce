// AudioWriter: host units into 16- and 24-bit files, rounded to nearest with ties to even, held
// at the format's limits and counted, however the samples arrive in calls and batches.
#include "audio_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 44100;

// A host-unit sample and what a file at 0 dB holds for it (one host unit is one 16-bit step).
struct QuantCase {
  float in;
  int32_t out16;
  bool clipped16;
};

const QuantCase kQuantCases[] = {
    {0.0f, 0, false},           {0.25f, 0, false},         {0.5f, 0, false},
    {1.5f, 2, false},           {2.5f, 2, false},          {-0.5f, 0, false},
    {-1.5f, -2, false},         {-2.5f, -2, false},        {100.75f, 101, false},
    {32766.5f, 32766, false},   {32767.0f, 32767, false},  {32767.25f, 32767, false},
    {32767.5f, 32767, true},    {40000.0f, 32767, true},   {1e30f, 32767, true},
    {-32768.0f, -32768, false}, {-32768.5f, -32768, false}, {-32769.0f, -32768, true},
    {-1e30f, -32768, true},
};

class AudioWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/audio_writer_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    std::remove(Path().c_str());
    rmdir(dir_.c_str());
  }
  std::string Path() const { return dir_ + "/out.wav"; }

  // The whole input written in calls of `piece` samples.
  void WriteAll(AudioWriter& w, AudioFormat format, const std::vector<float>& in, size_t piece) {
    ASSERT_EQ(w.Open(Path(), format, kRate, 0.0), "");
    for (size_t at = 0; at < in.size(); at += piece) {
      const size_t n = in.size() - at < piece ? in.size() - at : piece;
      ASSERT_EQ(w.Write(in.data() + at, static_cast<int32_t>(n)), "");
    }
    ASSERT_EQ(w.Finish(), "");
  }

  std::vector<int32_t> ReadInts() const {
    SF_INFO info{};
    SNDFILE* f = sf_open(Path().c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    std::vector<int32_t> v(static_cast<size_t>(info.frames));
    sf_read_int(f, v.data(), info.frames);
    sf_close(f);
    return v;
  }

  std::string dir_;
};

TEST_F(AudioWriterTest, SixteenBitsRoundTiesToEvenAndHoldTheLimits) {
  std::vector<float> in;
  for (const QuantCase& c : kQuantCases) in.push_back(c.in);
  int64_t clips = 0;
  for (const QuantCase& c : kQuantCases) clips += c.clipped16;
  // Single samples, odd pieces and whole runs reach the same file.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{5}, in.size()}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    AudioWriter w;
    WriteAll(w, AudioFormat::kWav16, in, piece);
    const std::vector<int32_t> got = ReadInts();
    ASSERT_EQ(got.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(got[i], kQuantCases[i].out16 * 65536) << "input " << in[i];  // read as 32 bits
    }
    EXPECT_EQ(w.clipped, clips);
    EXPECT_EQ(w.frames, static_cast<int64_t>(in.size()));
    EXPECT_DOUBLE_EQ(w.peak, static_cast<double>(1e30f) / 32768.0);
  }
}

TEST_F(AudioWriterTest, PeakAndSamplesBeyondFullScale) {
  // 32768 host units are full scale: 1.0 itself is not beyond it.
  const std::vector<float> in = {1000.0f, -32768.0f, 32768.5f, -40000.0f, 3.0f};
  AudioWriter w;
  WriteAll(w, AudioFormat::kWav16, in, 2);
  EXPECT_DOUBLE_EQ(w.peak, 40000.0 / 32768.0);
  EXPECT_EQ(w.overFullScale, 2);
}

TEST_F(AudioWriterTest, TwentyFourBitsKeepTheFraction) {
  // One host unit is 256 steps of 24 bits: 0.5 / 256 is a tie between 0 and 1 step, and
  // 32767 + 255/256 the largest step.
  const std::vector<float> in = {1.0f, 0.5f / 256.0f, 1.5f / 256.0f, -1.0f, 32767.99609375f,
                                 32768.0f};
  const int32_t steps[] = {256, 0, 2, -256, 8388608 - 1, 8388608 - 1};
  AudioWriter w;
  WriteAll(w, AudioFormat::kWav24, in, in.size());
  const std::vector<int32_t> got = ReadInts();
  ASSERT_EQ(got.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(got[i], steps[i] * 256) << "input " << in[i];
  EXPECT_EQ(w.clipped, 1);
}

TEST_F(AudioWriterTest, LongWritesCrossTheBatchesIntact) {
  // More than two batches of converted samples, in calls of a host block.
  std::vector<float> in(140001);
  for (size_t i = 0; i < in.size(); ++i) {
    in[i] = static_cast<float>(static_cast<int32_t>(i % 65521) - 32760);  // -32760 .. 32760
  }
  AudioWriter w;
  WriteAll(w, AudioFormat::kWav16, in, 256);
  const std::vector<int32_t> got = ReadInts();
  ASSERT_EQ(got.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(got[i], static_cast<int32_t>(in[i]) * 65536) << "sample " << i;
  }
  EXPECT_EQ(w.frames, static_cast<int64_t>(in.size()));
}

}  // namespace
