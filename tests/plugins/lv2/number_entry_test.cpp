// The typed value's field: what is read from typed text, the nearest value of each kind of
// control at a rate, and the field's editing.
#include "number_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machine/param_table.h"

namespace {

struct QuantityCase {
  const char* text;
  bool read;
  double number;
  bool seconds;
};
const QuantityCase kQuantityCases[] = {
    {"17.4 ms", true, 17.4, false},
    {"  2 s", true, 2.0, true},
    {"2s", true, 2.0, true},
    {"2 sec", true, 2.0, false},  // a word that starts with s is not the unit
    {"0,75", true, 0.75, false},  // a decimal comma
    {".5", true, 0.5, false},
    {"-3", true, -3.0, false},
    {"+ 4", true, 4.0, false},
    {"64 bins", true, 64.0, false},
    {"inf", true, std::numeric_limits<double>::infinity(), false},
    {"Infinite", true, std::numeric_limits<double>::infinity(), false},
    {"", false, 0.0, false},
    {"ms", false, 0.0, false},
    {"-", false, 0.0, false},
    {".", false, 0.0, false},
};

TEST(NumberEntryTest, ReadsQuantities) {
  for (const QuantityCase& c : kQuantityCases) {
    SCOPED_TRACE(c.text);
    double number = -99.0;
    bool seconds = true;
    ASSERT_EQ(ParseQuantity(c.text, number, seconds), c.read);
    if (!c.read) continue;
    EXPECT_DOUBLE_EQ(number, c.number);
    EXPECT_EQ(seconds, c.seconds);
  }
}

class NearestTest : public ::testing::Test {
 protected:
  void SetUp() override { texts.Init(48000); }
  void TearDown() override { texts.Destroy(); }
  ValueTexts texts;
};

struct NearestCase {
  int32_t control;
  const char* typed;
  int32_t value;  // -1: nothing is read
};
// At 48000 Hz Decay 32 shows 17.42 ms and Decay 0 9.80 ms; Lowpass v shows v - 1 bins; Shape v
// shows v / 32.
const NearestCase kNearestCases[] = {
    {kParamWaveform, "0", 0},
    {kParamWaveform, "128", 128},
    {kParamWaveform, "129", 128},
    {kParamWaveform, "-1", 0},
    {kParamWaveform, "63.6", 64},
    {kParamStrength, "1e3", 1},  // no exponents: the 1 before the letter is read
    {kParamLowpass, "1 bins", 2},
    {kParamLowpass, "0", 2},
    {kParamLowpass, "128", 129},
    {kParamLowpass, "129", 129},
    {kParamShape, "1.00", 32},
    {kParamShape, "0.03", 1},
    {kParamShape, "0", 1},
    {kParamShape, "4", 128},
    {kParamShape, "5", 128},
    {kParamShape, "1,5", 48},
    {kParamDecay, "17.42 ms", 32},
    {kParamDecay, "17.4", 32},
    {kParamDecay, "0.01742 s", 32},
    {kParamDecay, "9.8 ms", 0},
    {kParamDecay, "1 ms", 0},
    {kParamDecay, "inf", 128},
    {kParamDecay, "1e9", 0},  // 1 ms: below the fastest
    {kParamWaveform, "wave", -1},
    {kParamDecay, "", -1},
};

TEST_F(NearestTest, FindsTheNearestValue) {
  for (const NearestCase& c : kNearestCases) {
    SCOPED_TRACE(std::string(kParamSpecs[c.control].name) + " " + c.typed);
    int32_t value = -99;
    ASSERT_EQ(NearestValue(texts, c.control, c.typed, value), c.value >= 0);
    if (c.value >= 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// A huge time is nearest the slowest finite one, never the infinite one.
TEST_F(NearestTest, AHugeTimeIsTheSlowestFiniteOne) {
  int32_t value = 0;
  ASSERT_TRUE(NearestValue(texts, kParamDecay, "99999999 ms", value));
  EXPECT_EQ(value, kParamSpecs[kParamDecay].maxValue - 1);
  ASSERT_TRUE(NearestValue(texts, kParamRelease, "99999999 s", value));
  EXPECT_EQ(value, kParamSpecs[kParamRelease].maxValue);
}

TEST(NumberEntryTest, EditsLikeAField) {
  NumberEntry e;
  e.Init();
  EXPECT_FALSE(e.IsOpen());
  e.Open(kParamDecay, "17.42 ms");
  EXPECT_TRUE(e.IsOpen());
  EXPECT_STREQ(e.text, "17.42 ms");
  e.Type('9');
  EXPECT_STREQ(e.text, "9") << "the first key replaces the control's own text";
  e.Type('.');
  e.Type('\n');  // no control characters
  e.Type('8');
  EXPECT_STREQ(e.text, "9.8");
  e.Erase();
  EXPECT_STREQ(e.text, "9.");
  e.Open(kParamShape, "1.00");
  e.Erase();
  EXPECT_STREQ(e.text, "") << "Backspace on the control's own text clears it";
  e.Erase();
  EXPECT_STREQ(e.text, "");
  for (int i = 0; i < 2 * kEntrySize; ++i) e.Type('1');
  EXPECT_EQ(e.length, kEntrySize - 1) << "a full field takes no more";
  EXPECT_EQ(e.text[kEntrySize - 1], '\0');
  e.Close();
  EXPECT_FALSE(e.IsOpen());
}

}  // namespace
