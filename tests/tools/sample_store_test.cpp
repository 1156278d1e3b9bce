// SampleStore: the samples handed back in order and unchanged whether they stayed in memory or
// passed the budget into the scratch file, which is never seen in the folder.
#include "sample_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render_run.h"

namespace {

class SampleStoreTest : public RenderRun {
 protected:
  // `total` distinct samples appended in pieces of `piece`, then replayed.
  std::vector<float> RoundTrip(int64_t budgetBytes, int32_t total, int32_t piece, bool& spooled) {
    SampleStore store;
    store.Init(dir.string() + "/", "out.wav", budgetBytes, total);
    std::vector<float> in(static_cast<size_t>(total));
    for (int32_t i = 0; i < total; ++i) in[i] = static_cast<float>(i) * 0.5f - 1000.0f;
    for (int32_t at = 0; at < total; at += piece) {
      const int32_t n = total - at < piece ? total - at : piece;
      EXPECT_EQ(store.Append(in.data() + at, n), "");
    }
    EXPECT_EQ(store.Count(), total);
    EXPECT_TRUE(Listing().empty()) << "the scratch file is visible";
    spooled = store.Spooled();
    std::vector<float> out;
    EXPECT_EQ(store.Replay([&](const float* s, int32_t n) {
      out.insert(out.end(), s, s + n);
      return std::string();
    }),
              "");
    EXPECT_EQ(out, in);
    return out;
  }
};

TEST_F(SampleStoreTest, SamplesComeBackInOrderInMemoryOrSpooled) {
  const struct {
    const char* why;
    int64_t budgetBytes;
    int32_t total;
    int32_t piece;
    bool spooled;
  } rows[] = {
      {"all in memory", 1 << 20, 100000, 256, false},
      {"exactly the budget", 4 * 1000, 1000, 100, false},
      {"one sample past it", 4 * 1000, 1001, 100, true},
      {"a piece across the budget's edge", 4 * 1000, 5000, 333, true},
      // Past the scratch file's staging buffer several times, with a tail left in it.
      {"mostly spooled", 4 * 256, 1000001, 256, true},
      {"a budget below one sample", 1, 10, 3, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    bool spooled = false;
    RoundTrip(row.budgetBytes, row.total, row.piece, spooled);
    EXPECT_EQ(spooled, row.spooled);
  }
  EXPECT_TRUE(Listing().empty());
}

TEST_F(SampleStoreTest, ASinkProblemStopsTheReplay) {
  SampleStore store;
  store.Init(dir.string() + "/", "out.wav", 16, 0);
  const std::vector<float> in(1000, 1.0f);
  ASSERT_EQ(store.Append(in.data(), 1000), "");
  int calls = 0;
  EXPECT_EQ(store.Replay([&](const float*, int32_t) {
    ++calls;
    return std::string("disk full");
  }),
            "disk full");
  EXPECT_EQ(calls, 1);
}

TEST_F(SampleStoreTest, AFolderThatCannotTakeTheScratchFileIsNamed) {
  SampleStore store;
  store.Init(dir.string() + "/missing/", "out.wav", 4, 0);
  const float s[2] = {1.0f, 2.0f};
  EXPECT_EQ(store.Append(s, 1), "");  // within the budget
  const std::string problem = store.Append(s, 2);
  EXPECT_NE(problem.find("scratch file beside out.wav"), std::string::npos) << problem;
  EXPECT_NE(problem.find("No such file"), std::string::npos) << problem;
}

}  // namespace
