// The window's value texts: the machine's own at the session's rate, and the plain number where
// the machine has none (Waveform, Strength).
#include "value_texts.h"

#include <gtest/gtest.h>

#include "machine/param_table.h"

namespace {

struct TextCase {
  int32_t rate;  // 0: the host gave none
  int32_t control;
  int32_t value;
  const char* text;
};
const TextCase kTextCases[] = {
    {48000, kParamWaveform, 0, "0"},         {48000, kParamWaveform, 128, "128"},
    {48000, kParamStrength, 0, "0"},         {48000, kParamStrength, 77, "77"},
    {48000, kParamStrength, 128, "128"},     {48000, kParamLowpass, 2, "1 bins"},
    {48000, kParamLowpass, 129, "128 bins"}, {48000, kParamShape, 32, "1.00"},
    {48000, kParamDecay, 32, "17.42 ms"},    {44100, kParamDecay, 32, "18.96 ms"},
    {0, kParamDecay, 32, "18.96 ms"},  // the assumed 44100 Hz
    {48000, kParamDecay, 128, "infinite"},
};

TEST(ValueTextsTest, Texts) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(testing::Message()
                 << kParamSpecs[c.control].name << " " << c.value << " at " << c.rate);
    ValueTexts texts;
    texts.Init(c.rate);
    char out[kValueTextSize];
    texts.Text(c.control, c.value, out);
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(texts.rateFromHost, c.rate > 0);
    texts.Destroy();
  }
}

}  // namespace
