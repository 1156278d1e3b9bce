// Stored sound records: the hash is FNV-1a 64 over the floats' bytes, a record reads back as it
// was written, a comparison says where two runs part, and a malformed line is refused.
#include "golden_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

GoldenRecord Made(const std::vector<float>& samples) {
  GoldenRecord r;
  GoldenBegin(&r, "r");
  GoldenAdd(&r, samples.data(), static_cast<int32_t>(samples.size()));
  return r;
}

std::vector<float> Ramp(int32_t n) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i) * 0.25f;
  return v;
}

TEST(GoldenRecord, HashIsFnv1a64OverTheBytesLeastSignificantFirst) {
  // Reference values of FNV-1a 64 over the byte strings, from the algorithm's definition.
  float bitsOfA;
  const uint32_t a = 0x61;  // bytes 61 00 00 00
  std::memcpy(&bitsOfA, &a, sizeof bitsOfA);
  EXPECT_EQ(Made({bitsOfA}).hash, 0xac804b820e4fe984u);
  EXPECT_EQ(Made({1.0f, -2.5f}).hash, 0x09e629ee2dfdb3f8u);  // 00 00 80 3f 00 00 20 c0
  EXPECT_EQ(Made({}).hash, 0xcbf29ce484222325u);             // the offset basis
}

TEST(GoldenRecord, ReadsBackWhatItWrote) {
  const GoldenRecord written = Made(Ramp(3 * kGoldenStretchFrames + 5));
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("# a comment\n\n", f);
  GoldenWrite(f, &written);
  std::rewind(f);
  GoldenRecord read[2];
  int32_t bad = 0;
  ASSERT_EQ(GoldenRead(f, read, 2, &bad), 1);
  std::fclose(f);
  char why[256] = "";
  EXPECT_EQ(GoldenCompare(&written, &read[0], why, sizeof why), 0) << why;
  EXPECT_EQ(read[0].stretchCount, 4);
  EXPECT_EQ(read[0].firstCount, kGoldenFirstSamples);
  EXPECT_EQ(GoldenFind(read, 1, "r"), &read[0]);
  EXPECT_EQ(GoldenFind(read, 1, "other"), nullptr);
}

TEST(GoldenRecord, ComparisonSaysWhereTheRunsPart) {
  const int32_t n = 3 * kGoldenStretchFrames;
  const GoldenRecord stored = Made(Ramp(n));
  struct Case {
    int32_t changed;  // the sample made different, or -1 for one sample fewer
    const char* says;
  };
  const Case cases[] = {
      {5, "sample 5 is"},
      {kGoldenFirstSamples, "samples 0 to 4095"},
      {2 * kGoldenStretchFrames + 7, "samples 8192 to 12287"},
      {-1, "12287 frames, stored 12288"},
  };
  for (const Case& c : cases) {
    std::vector<float> v = Ramp(c.changed < 0 ? n - 1 : n);
    if (c.changed >= 0) v[static_cast<size_t>(c.changed)] += 1.0f;
    const GoldenRecord got = Made(v);
    char why[256] = "";
    EXPECT_EQ(GoldenCompare(&stored, &got, why, sizeof why), 1) << c.says;
    EXPECT_NE(std::string(why).find(c.says), std::string::npos) << why;
  }
}

TEST(GoldenRecord, RefusesMalformedLines) {
  const char* lines[] = {
      "run\n",
      "tun r 1 cbf29ce484222325\n",
      "run r x cbf29ce484222325\n",
      "run r 1 cbf29ce48422232\n",                             // a hash of 15 digits
      "run r 1 cbf29ce484222325 0000000g\n",                   // not hex
      "run r 1 cbf29ce484222325 000000000\n",                  // neither a sample nor a stretch
      "run r 1 cbf29ce484222325 cbf29ce484222325 00000000\n",  // a sample after a stretch
  };
  for (const char* line : lines) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("# first\n", f);
    std::fputs(line, f);
    std::rewind(f);
    GoldenRecord r[1];
    int32_t bad = 0;
    EXPECT_EQ(GoldenRead(f, r, 1, &bad), -1) << line;
    EXPECT_EQ(bad, 2) << line;
    std::fclose(f);
  }
}

}  // namespace
