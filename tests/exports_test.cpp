// The info record and the nine parameter rows as the host reads them.
#include "exports/exports.h"

#include "expected_params.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the info record against literal values, its parameter rows against the table in
// expected_params.h, and that two created machines are separate. The 6 global and 3 track
// parameters account for the nine rows, which are matched by position.
TEST(Exports, InfoRecordDescribesTheMachine) {
  const InfoRecord* info = GetInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(GetInfo(), info) << "the same record on every call";
  EXPECT_EQ(info->kind, 1);
  EXPECT_EQ(info->version, 15);
  EXPECT_EQ(info->flags, 0);
  EXPECT_EQ(info->minTracks, 1);
  EXPECT_EQ(info->maxTracks, 16);
  EXPECT_EQ(info->globalParamCount, 6);
  EXPECT_EQ(info->trackParamCount, 3);
  EXPECT_EQ(info->settingCount, 0);
  EXPECT_EQ(info->settings, nullptr);
  EXPECT_STREQ(info->name, "kx vornelle");
  EXPECT_STREQ(info->shortName, "vornelle");
  // An assertion rather than an expectation, since the next line builds a std::string from the
  // pointer.
  ASSERT_NE(info->author, nullptr);
  EXPECT_GT(std::string(info->author).size(), 0u);
  EXPECT_STREQ(info->commands, "About kx vornelle...");
  EXPECT_EQ(info->extension, nullptr);
}

TEST(Exports, ParameterRowsInTableOrder) {
  const InfoRecord* info = GetInfo();
  for (int i = 0; i < kExpectedParamCount; ++i) {
    const ParameterSpec* p = info->params[i];
    // Ends the test on a null row before its fields are read.
    ASSERT_NE(p, nullptr) << i;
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

// Two machines exist at the same time, so different globalParams addresses show that neither works
// on the other's parameters. Each is then released through its own Destroy call with kDestroyFree.
TEST(Exports, CreateMachineGivesIndependentMachines) {
  MachineBase* a = CreateMachine();
  MachineBase* b = CreateMachine();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->globalParams, b->globalParams);
  EXPECT_EQ(a->Destroy(kDestroyFree), a);
  b->Destroy(kDestroyFree);
}

}  // namespace
