// The LV2 version the bundle declares for a product version: what hosts read to tell a release
// from a development build, and an update from an older copy.
#include "lv2_version.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

struct ProductVersion {
  int32_t major, minor, patch;
};

// Product versions in release order, across a patch, a minor and a major step, up to the last
// minor version that fits below the next major.
constexpr ProductVersion kReleases[] = {
    {0, 1, 0}, {0, 2, 0},  {1, 0, 0}, {1, 0, 1}, {1, 1, 0},  {1, 1, 7},
    {1, 2, 0}, {1, 49, 0}, {2, 0, 0}, {2, 0, 3}, {3, 10, 0},
};

TEST(Lv2Version, EveryReleaseIsEvenNonZeroAndNewerThanTheOneBefore) {
  Lv2Version previous{0, -1};
  for (const ProductVersion& v : kReleases) {
    SCOPED_TRACE(testing::Message() << v.major << '.' << v.minor << '.' << v.patch);
    ASSERT_TRUE(Lv2VersionFits(v.minor));
    const Lv2Version lv2 = Lv2VersionOf(v.major, v.minor, v.patch);
    EXPECT_NE(lv2.minor, 0) << "LV2 takes minor version 0 as experimental";
    EXPECT_EQ(lv2.minor % 2, 0) << "LV2 takes an odd minor version as a development release";
    EXPECT_EQ(lv2.micro, v.patch);
    EXPECT_GT(std::tie(lv2.minor, lv2.micro), std::tie(previous.minor, previous.micro));
    previous = lv2;
  }
}

TEST(Lv2Version, ReadsAsTheProductVersion) {
  struct Row {
    ProductVersion product;
    int32_t minor, micro;
  };
  // What the documentation promises: the major in the hundreds, twice the minor below them.
  constexpr Row kRows[] = {
      {{1, 0, 0}, 100, 0},  // the first major
      {{1, 1, 0}, 102, 0},  // a minor step
      {{1, 1, 4}, 102, 4},  // a patch
      {{1, 2, 0}, 104, 0},  // the release this bundle is
      {{2, 0, 0}, 200, 0},  // the next major
  };
  for (const Row& r : kRows) {
    const Lv2Version lv2 = Lv2VersionOf(r.product.major, r.product.minor, r.product.patch);
    EXPECT_EQ(lv2.minor, r.minor) << r.product.major << '.' << r.product.minor;
    EXPECT_EQ(lv2.micro, r.micro) << r.product.major << '.' << r.product.minor;
  }
}

TEST(Lv2Version, AMinorVersionOfFiftyWouldReachTheNextMajor) {
  EXPECT_TRUE(Lv2VersionFits(49));
  EXPECT_FALSE(Lv2VersionFits(50));
}

}  // namespace
