// The C++ tests' side of the stored sound: a set of records checked against, or written to, a
// data file in tests/golden/.
#include "golden_check.h"

#include <cstdio>

// Resolves data file names against a directory fixed at build time, then either rewrites such a
// file from fresh records or reads it back and compares by name. The environment selects the mode
// on each check, and a rewrite compares nothing.
std::string GoldenDataFile(const char* name) { return std::string(VORNELLE_GOLDEN_DIR "/") + name; }

::testing::AssertionResult CheckRecords(const char* name, const char* header,
                                        const std::vector<GoldenRecord>& got) {
  const std::string path = GoldenDataFile(name);
  if (GoldenPrintMode()) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return ::testing::AssertionFailure() << "cannot write " << path;
    std::fprintf(out, "# %s\n# run NAME COUNT FNV-1a-64 FIRST... (float bits)\n", header);
    for (const GoldenRecord& r : got) GoldenWrite(out, &r);
    // Output is buffered, so a full disk may show up only when the file is closed.
    if (std::fclose(out) != 0) return ::testing::AssertionFailure() << "cannot write " << path;
    std::printf("wrote %s\n", path.c_str());
    return ::testing::AssertionSuccess();
  }
  // About 93 KB, kept off the stack. Calls share it, so two checks must not run at the same time.
  static GoldenRecord stored[kGoldenMaxRecords];
  FILE* in = std::fopen(path.c_str(), "r");
  if (in == nullptr) {
    return ::testing::AssertionFailure() << "cannot open " << path << "\n" << GoldenPrintAdvice();
  }
  int32_t badLine = 0;
  const int32_t count = GoldenRead(in, stored, kGoldenMaxRecords, &badLine);
  std::fclose(in);
  if (count < 0) return ::testing::AssertionFailure() << path << ":" << badLine << " is no record";
  // Gathers the differences of the whole set, so one run reports each record that fails.
  std::string failures;
  for (const GoldenRecord& r : got) {
    const GoldenRecord* expected = GoldenFind(stored, count, r.name);
    char why[256];
    if (expected == nullptr) {
      failures.append("\n").append(r.name).append(" is not stored");
    } else if (GoldenCompare(expected, &r, why, sizeof why) != 0) {
      failures.append("\n").append(why);
    }
  }
  // The loop looks up only the records in `got`; a stored one that nothing produces any more shows
  // up here, as 3 stored against 2 made.
  if (count != static_cast<int32_t>(got.size())) {
    failures.append("\n").append(path).append(" holds ").append(std::to_string(count));
    failures.append(" records, the check makes ").append(std::to_string(got.size()));
  }
  if (failures.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ":" << failures << "\n" << GoldenPrintAdvice();
}
