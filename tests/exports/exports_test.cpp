// The info record and the nine parameter rows as the host reads them.
#include "exports/exports.h"

#include <gtest/gtest.h>

#include <string>

#include "expected_params.h"

namespace {

// Checks the info record, its parameter rows and the machine factory against the tables in
// expected_params.h. Strings are compared by content, while the record and the rows are also
// compared by address. The rows are matched by position, so a change in their order fails even
// when each row is intact.
TEST(Exports, InfoRecordDescribesTheMachine) {
  const InfoRecord* info = GetInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(GetInfo(), info) << "the same record on every call";
  const ExpectedInfo& e = kExpectedInfo;
  EXPECT_EQ(info->kind, e.kind);
  EXPECT_EQ(info->version, e.version);
  EXPECT_EQ(info->flags, e.flags);
  EXPECT_EQ(info->minTracks, e.minTracks);
  EXPECT_EQ(info->maxTracks, e.maxTracks);
  EXPECT_EQ(info->globalParamCount, e.globalParamCount);
  EXPECT_EQ(info->trackParamCount, e.trackParamCount);
  EXPECT_EQ(info->settingCount, e.settingCount);
  EXPECT_EQ(info->settings, nullptr);
  EXPECT_STREQ(info->name, e.name);
  EXPECT_STREQ(info->shortName, e.shortName);
  // Must stop the test on null, because building a std::string from a null pointer is undefined.
  ASSERT_NE(info->author, nullptr);
  EXPECT_GT(std::string(info->author).size(), 0u);
  EXPECT_STREQ(info->commands, e.commands);
  EXPECT_EQ(info->extension, nullptr);
}

TEST(Exports, ParameterRowsInTableOrder) {
  const InfoRecord* info = GetInfo();
  for (int i = 0; i < kExpectedParamCount; ++i) {
    const ParameterSpec* p = info->params[i];
    ASSERT_NE(p, nullptr) << i;
    // Compares addresses with the rows before it, so one row entered twice is caught here.
    for (int j = 0; j < i; ++j) EXPECT_NE(info->params[j], p) << "distinct rows";
    const ExpectedParam& r = kExpectedParams[i];
    EXPECT_EQ(p->kind, r.kind) << r.name;
    EXPECT_STREQ(p->name, r.name);
    EXPECT_STREQ(p->description, r.description) << r.name;
    EXPECT_EQ(p->minValue, r.minValue) << r.name;
    EXPECT_EQ(p->maxValue, r.maxValue) << r.name;
    EXPECT_EQ(p->noneValue, r.noneValue) << r.name;
    EXPECT_EQ(p->flags, r.flags) << r.name;
    EXPECT_EQ(p->defaultValue, r.defaultValue) << r.name;
  }
}

TEST(Exports, CreateMachineGivesIndependentMachines) {
  MachineBase* a = CreateMachine();
  MachineBase* b = CreateMachine();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Both machines are alive here, so equal addresses would mean shared parameter storage.
  EXPECT_NE(a->globalParams, b->globalParams);
  // Destroy returns the machine's own address even when it frees it; only the pointer's value is
  // compared, nothing is read through it.
  EXPECT_EQ(a->Destroy(kDestroyFree), a);
  b->Destroy(kDestroyFree);
}

}  // namespace
