// The installed header's version against the project's, and the words of every code.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "c_api/vornelle.h"

namespace {
// The header states its version as plain numbers (a user has only it installed); the
// project's come from the generated header, read below once these are kept.
constexpr int kHeaderMajor = VORNELLE_VERSION_MAJOR;
constexpr int kHeaderMinor = VORNELLE_VERSION_MINOR;
constexpr int kHeaderPatch = VORNELLE_VERSION_PATCH;
constexpr int kHeaderNumber = VORNELLE_VERSION_NUMBER;
}  // namespace

#undef VORNELLE_VERSION_MAJOR
#undef VORNELLE_VERSION_MINOR
#undef VORNELLE_VERSION_PATCH
#include "version.h"

namespace {

TEST(Version, TheInstalledHeaderStatesTheProjectsVersion) {
  EXPECT_EQ(kHeaderMajor, VORNELLE_VERSION_MAJOR);
  EXPECT_EQ(kHeaderMinor, VORNELLE_VERSION_MINOR);
  EXPECT_EQ(kHeaderPatch, VORNELLE_VERSION_PATCH);
  EXPECT_EQ(vornelle_version_number(), kHeaderNumber);
  EXPECT_EQ(std::to_string(kHeaderNumber / 10000) + "." +
                std::to_string(kHeaderNumber / 100 % 100) + "." +
                std::to_string(kHeaderNumber % 100),
            vornelle_version());
}

TEST(ErrorText, NamesEachCodeInWordsOfItsOwn) {
  std::set<std::string> seen;
  for (int32_t code : {VORNELLE_OK, VORNELLE_ERROR_ARGUMENT, VORNELLE_ERROR_MEMORY,
                       VORNELLE_ERROR_SONG, VORNELLE_ERROR_STOPPED, VORNELLE_ERROR_FULL}) {
    const std::string text = vornelle_error_text(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_NE(text, "unknown code") << code;
    EXPECT_TRUE(seen.insert(text).second) << code << ": " << text;
  }
  EXPECT_STREQ(vornelle_error_text(-6), "unknown code");
  EXPECT_STREQ(vornelle_error_text(1), "unknown code");
  EXPECT_STREQ(vornelle_error_text(INT32_MIN), "unknown code");
}

}  // namespace
