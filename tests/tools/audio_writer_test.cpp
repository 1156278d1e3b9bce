// AudioWriter: host units into 16- and 24-bit files, rounded to nearest with ties to even, held
// at the format's limits and counted, however the samples arrive in calls and batches; the
// format a file name and --format choose; the headers of float and long WAV files.
#include "audio_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

constexpr int32_t kRate = 44100;

// A host-unit sample and what a file at 0 dB holds for it (one host unit is one 16-bit step).
struct QuantCase {
  float in;
  int32_t out16;
  bool clipped16;
};

const QuantCase kQuantCases[] = {
    {0.0f, 0, false},           {0.25f, 0, false},          {0.5f, 0, false},
    {1.5f, 2, false},           {2.5f, 2, false},           {-0.5f, 0, false},
    {-1.5f, -2, false},         {-2.5f, -2, false},         {100.75f, 101, false},
    {32766.5f, 32766, false},   {32767.0f, 32767, false},   {32767.25f, 32767, false},
    {32767.5f, 32767, true},    {40000.0f, 32767, true},    {1e30f, 32767, true},
    {-32768.0f, -32768, false}, {-32768.5f, -32768, false}, {-32769.0f, -32768, true},
    {-1e30f, -32768, true},
};

class AudioWriterTest : public ::testing::Test {
 protected:
  std::string Path() const { return (dir_ / "out.wav").string(); }

  // The whole input written in calls of `piece` samples.
  void WriteAll(AudioWriter& w, AudioFormat format, const std::vector<float>& in, size_t piece) {
    ASSERT_EQ(w.Reserve(Path()), "");
    ASSERT_EQ(w.Start(format, kRate, 0.0, 0), "");
    for (size_t at = 0; at < in.size(); at += piece) {
      const size_t n = in.size() - at < piece ? in.size() - at : piece;
      ASSERT_EQ(w.Write(in.data() + at, static_cast<int32_t>(n)), "");
    }
    ASSERT_EQ(w.Complete(), "");
    ASSERT_EQ(w.Commit(), "");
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

  ScratchDir dir_;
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
  const std::vector<float> in = {1.0f,  0.5f / 256.0f,   1.5f / 256.0f,
                                 -1.0f, 32767.99609375f, 32768.0f};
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

TEST(ChooseFormatTest, TheNameAndTheOptionAgree) {
  const struct {
    const char* path;
    const char* option;  // "" when --format is not given
    AudioFormat format;
    const char* problem;  // a part of the message, "" when the pair is accepted
  } rows[] = {
      {"a.wav", "", AudioFormat::kWav16, ""},
      {"a.WAV", "", AudioFormat::kWav16, ""},
      {"a.flac", "", AudioFormat::kFlac16, ""},
      {"a.wav", "wav24", AudioFormat::kWav24, ""},
      {"a.wav", "wavfloat", AudioFormat::kWavFloat, ""},
      {"a.Flac", "flac24", AudioFormat::kFlac24, ""},
      {"take-3", "wav16", AudioFormat::kWav16, ""},  // no extension: the option names it
      {"a.raw", "flac16", AudioFormat::kFlac16, ""},
      {"a.wav", "flac16", AudioFormat::kFlac16,
       "--format flac16 writes FLAC, but a.wav is a .wav name"},
      {"a.flac", "wav24", AudioFormat::kWav24,
       "--format wav24 writes WAV, but a.flac is a .flac name"},
      {"a.mp3", "", AudioFormat::kWav16, "a.mp3: name a .wav or .flac file, or choose --format"},
      {"a.wav.part", "", AudioFormat::kWav16, "name a .wav or .flac file"},
      {"a.wav", "mp3", AudioFormat::kWav16, "--format mp3: choose wav16, wav24, wavfloat"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " " + row.option);
    AudioFormat format = AudioFormat::kWav16;
    const std::string problem = ChooseFormat(row.path, row.option, format);
    if (*row.problem == '\0') {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(format, row.format);
    } else {
      EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
    }
  }
}

// The bytes of a file, for reading its header.
std::string FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

uint64_t Le64(const std::string& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The format tag of the first "fmt " chunk: 1 integer, 3 float, 0xFFFE extensible.
uint32_t FormatTag(const std::string& b) {
  const size_t fmt = b.find("fmt ");
  return fmt == std::string::npos || fmt + 10 > b.size() ? 0 : Le16(b, fmt + 8);
}

constexpr uint32_t kExtensibleTag = 0xFFFE;

// A WAV whose data could pass the size limit is RF64, with the true sizes in its ds64 chunk;
// one that cannot stays plain WAV. The limit is lowered so that the test writes kilobytes.
TEST_F(AudioWriterTest, LongWavFilesBecomeRf64WithTheirTrueLength) {
  constexpr int64_t kLimit = 20000;  // bytes of sample data
  const struct {
    AudioFormat format;
    int32_t bytes;       // per sample
    int64_t mostFrames;  // what the caller says the render can reach
    int64_t frames;      // what it writes
    bool rf64;
  } rows[] = {
      {AudioFormat::kWav16, 2, 10000, 10000, false},  // exactly the limit: still WAV
      {AudioFormat::kWav16, 2, 10001, 10001, true},
      {AudioFormat::kWav16, 2, 30000, 25000, true},  // a bound past it is enough
      {AudioFormat::kWav24, 3, 7000, 7000, true},
      {AudioFormat::kWavFloat, 4, 5001, 5001, true},
      {AudioFormat::kFlac16, 2, 30000, 30000, false},  // FLAC has no such limit
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(FormatName(row.format)) + " " + std::to_string(row.frames));
    std::vector<float> in(static_cast<size_t>(row.frames));
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i % 200) * 100.0f - 10000.0f;
    AudioWriter w;
    w.wavDataLimit = kLimit;
    ASSERT_EQ(w.Reserve(Path()), "");
    ASSERT_EQ(w.Start(row.format, kRate, 0.0, row.mostFrames), "");
    for (size_t at = 0; at < in.size(); at += 256) {
      const size_t n = in.size() - at < 256 ? in.size() - at : 256;
      ASSERT_EQ(w.Write(in.data() + at, static_cast<int32_t>(n)), "");
    }
    ASSERT_EQ(w.Complete(), "");
    ASSERT_EQ(w.Commit(), "");
    EXPECT_EQ(w.rf64, row.rf64);

    SF_INFO info{};
    SNDFILE* f = sf_open(Path().c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_close(f);
    EXPECT_EQ(info.frames, row.frames);
    const std::string b = FileBytes(Path());
    if (row.format == AudioFormat::kFlac16) {
      EXPECT_EQ(b.substr(0, 4), "fLaC");
      continue;
    }
    const int plainType = row.format == AudioFormat::kWavFloat ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, row.rf64 ? SF_FORMAT_RF64 : plainType);
    ASSERT_GT(b.size(), 48u);
    if (row.rf64) {
      // RF64 header: "RF64", 0xFFFFFFFF, "WAVE", then ds64 with the RIFF size, the data size
      // and the sample count as 64-bit numbers.
      EXPECT_EQ(b.substr(0, 4), "RF64");
      EXPECT_EQ(b.substr(12, 4), "ds64");
      EXPECT_EQ(Le64(b, 20), b.size() - 8);
      EXPECT_EQ(Le64(b, 28), static_cast<uint64_t>(row.frames * row.bytes));
    } else {
      EXPECT_EQ(b.substr(0, 4), "RIFF");
    }
  }
}

// A plain WAV told too little refuses to pass the limit rather than wrap its sizes, and the
// file is never put in place.
TEST_F(AudioWriterTest, APlainWavNeverPassesTheLimit) {
  AudioWriter w;
  w.wavDataLimit = 1000;
  ASSERT_EQ(w.Reserve(Path()), "");
  ASSERT_EQ(w.Start(AudioFormat::kWav16, kRate, 0.0, 400), "");
  const std::vector<float> in(256, 1000.0f);
  EXPECT_EQ(w.Write(in.data(), 256), "");
  EXPECT_EQ(w.Write(in.data(), 244), "");  // 500 samples: exactly 1000 bytes
  EXPECT_NE(w.Write(in.data(), 1).find("passes the 4 GiB a WAV file holds"), std::string::npos);
  EXPECT_NE(access(Path().c_str(), F_OK), 0);
}

TEST_F(AudioWriterTest, FloatWavFilesCarryTheExtensibleHeader) {
  const struct {
    AudioFormat format;
    uint32_t tag;
  } rows[] = {
      {AudioFormat::kWavFloat, kExtensibleTag},
      {AudioFormat::kWav16, 1},  // plain PCM keeps the plain header every reader knows
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(FormatName(row.format));
    AudioWriter w;
    WriteAll(w, row.format, {1.0f, -1.0f, 0.5f}, 3);
    EXPECT_EQ(FormatTag(FileBytes(Path())), row.tag);
  }
}

}  // namespace
