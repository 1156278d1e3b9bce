// The C++ tests' side of the stored sound: where the data files are, and a check of a set of
// records against one of them that in print mode writes the file instead.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_record.h"

// tests/golden/NAME in the source tree.
std::string GoldenDataFile(const char* name);

// Every record of `got` against the file's, which must hold exactly these; in print mode the
// file is written with `header` as its first comment.
::testing::AssertionResult CheckRecords(const char* name, const char* header,
                                        const std::vector<GoldenRecord>& got);
