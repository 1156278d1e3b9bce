// A fuzzer's finding: one line naming what does not hold, then the abort that makes libFuzzer
// keep the input. Each fuzzer names itself once, in its kFuzzerName.
#pragma once

#include <cstdio>
#include <cstdlib>

extern const char kFuzzerName[];

// `detail` (may be null) follows in quotes: a library's own account of the problem.
[[noreturn]] inline void Fail(const char* what, const char* detail = nullptr) {
  if (detail != nullptr) {
    std::fprintf(stderr, "%s: %s (problem: \"%s\")\n", kFuzzerName, what, detail);
  } else {
    std::fprintf(stderr, "%s: %s\n", kFuzzerName, what);
  }
  std::abort();
}

inline void Require(bool holds, const char* what, const char* detail = nullptr) {
  if (!holds) Fail(what, detail);
}
