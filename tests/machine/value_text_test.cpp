// ValueText against the texts users see, at two sample rates.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exports/exports.h"
#include "support/machine_fixture.h"

namespace {

struct TextRow {
  int32_t rate;
  int32_t param;
  int32_t value;
  const char* text;
};

TEST_F(MachineTest, TextsOfTheFourDescribedParameters) {
  const TextRow rows[] = {
      {44100, 2, 2, "1 bins"},
      {44100, 2, 129, "128 bins"},
      {44100, 3, 1, "0.03"},
      {44100, 3, 32, "1.00"},
      {44100, 3, 128, "4.00"},
      // Exact binary ties settle to even, the same on every build.
      {44100, 3, 4, "0.12"},
      {44100, 3, 12, "0.38"},
      {44100, 3, 20, "0.62"},
      {44100, 4, 0, "10.66 ms"},
      {44100, 4, 32, "18.96 ms"},
      {44100, 4, 64, "42.66 ms"},
      {44100, 4, 127, "174725.34 ms"},
      {44100, 5, 0, "1.07 ms"},
      {44100, 5, 32, "1.90 ms"},
      {44100, 5, 64, "4.27 ms"},
      // The unrounded factor; the stored float would read 17616.70 ms.
      {44100, 5, 127, "17471.75 ms"},
      {48000, 4, 32, "17.42 ms"},
      {48000, 5, 32, "1.74 ms"},
      // No decay at all takes forever.
      {44100, 4, 128, "infinite"},
      {44100, 5, 128, "infinite"},
  };
  for (const TextRow& row : rows) {
    Start(row.rate);
    const char* text = machine->ValueText(row.param, row.value);
    ASSERT_NE(text, nullptr) << row.param << "/" << row.value;
    EXPECT_EQ(std::string(text), row.text) << row.param << "/" << row.value << " at " << row.rate;
    EXPECT_EQ(text, textBuffer);
    TearDown();
  }
}

TEST_F(MachineTest, OtherParametersHaveNoText) {
  Start();
  std::snprintf(textBuffer, sizeof textBuffer, "untouched");
  for (int32_t param : {0, 1, 6, 7, 8, 9, -1, 100, -2147483647 - 1}) {
    for (int32_t value : {0, 1, 64, 255}) {
      EXPECT_EQ(machine->ValueText(param, value), nullptr) << param;
    }
  }
  EXPECT_STREQ(textBuffer, "untouched");
}

TEST_F(MachineTest, TextsFitTheBufferAtAnyRate) {
  // The longest text is Decay 127 at the lowest rate: 16 characters at rate 1.
  Start(1);
  EXPECT_STREQ(machine->ValueText(4, 127), "7705387417.75 ms");
  EXPECT_STREQ(machine->ValueText(2, -2147483647 - 1), "-2147483649 bins");
}

TEST_F(MachineTest, ALaterCallOverwritesTheText) {
  Start();
  const char* first = machine->ValueText(2, 10);
  Machine* other = static_cast<Machine*>(CreateMachine());
  other->timing = &timing;
  const char* second = other->ValueText(3, 64);
  EXPECT_EQ(first, second) << "one buffer for every machine";
  EXPECT_STREQ(first, "2.00");
  other->Destroy(kDestroyFree);
}

}  // namespace
