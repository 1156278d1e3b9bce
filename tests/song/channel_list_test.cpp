// The channel list users write: channels and ranges of them, and every malformed list refused.
#include "song/channel_list.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Each row is parsed once and checked twice, for the verdict returned and for the mask written
// through the second argument. For example, " 1 - 2 , 4 " sets bits 0, 1 and 3: 1 + 2 + 8 =
// 0x000B.
TEST(ChannelList, ChannelsAndRangesBecomeTheirBits) {
  const struct {
    const char* text;
    bool taken;
    // 0 for a refused list, even when an earlier item was good: "5,3-1" must not leave channel 5's
    // 0x0010 behind.
    uint16_t mask;  // bit c - 1 for channel c
    const char* why;
  } rows[] = {
      {"1", true, 0x0001, "the lowest channel"},
      {"16", true, 0x8000, "the highest"},
      {"0", false, 0, "one below the lowest"},
      {"17", false, 0, "one above the highest"},
      {"1-16", true, 0xFFFF, "every channel"},
      {"1-9,11-16", true, 0xFDFF, "all but the drums, as the help shows it"},
      {"10", true, 0x0200, "the drums alone"},
      {"3-3", true, 0x0004, "a range of one"},
      {"5,3-1", false, 0, "a range that runs backwards"},
      {"2,2,1-2", true, 0x0003, "a channel named twice counts once"},
      {" 1 - 2 , 4 ", true, 0x000B, "spaces around items and dashes"},
      {"007", true, 0x0040, "leading zeros"},
      {"1-17", false, 0, "a range past the highest"},
      {"0-4", false, 0, "a range from below the lowest"},
      {"", false, 0, "nothing"},
      {" ", false, 0, "only a space"},
      {"1,", false, 0, "an empty item at the end"},
      {",1", false, 0, "an empty item at the start"},
      {"1,,2", false, 0, "an empty item between"},
      {"-3", false, 0, "a sign"},
      {"+3", false, 0, "a plus sign"},
      {"1-", false, 0, "a range without its end"},
      {"1-2-3", false, 0, "two dashes"},
      {"one", false, 0, "a word"},
      {"2x", false, 0, "a number and more"},
      {"1.5", false, 0, "a fraction"},
      {"99999999999999999999", false, 0, "digits enough to overflow any integer"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    // No row expects this value, so a parser that leaves the mask untouched on refusal, or adds
    // its bits to what was there, fails.
    uint16_t mask = 0x1234;
    // The quotes in the message tell the empty list from the single space.
    EXPECT_EQ(ParseChannelList(r.text, mask), r.taken) << '"' << r.text << '"';
    EXPECT_EQ(mask, r.mask) << '"' << r.text << '"';
  }
  // Starts nonzero, so the 0 expected below must come from the call: a null text is refused like a
  // malformed list and clears the mask too.
  uint16_t mask = 1;
  EXPECT_FALSE(ParseChannelList(nullptr, mask));
  EXPECT_EQ(mask, 0);
}

}  // namespace
