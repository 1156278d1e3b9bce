// The C interface's refusals: one problem text per thread, as errno is kept.
#include "c_api/problem.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace {

// Long enough for the MIDI reader's longest problem with a file's numbers in it.
constexpr size_t kProblemBytes = 256;
thread_local char problem[kProblemBytes] = "";

void Format(const char* format, va_list args) {
  std::vsnprintf(problem, sizeof problem, format, args);
}

}  // namespace

int32_t Refuse(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Format(format, args);
  va_end(args);
  return code;
}

std::nullptr_t RefuseNull(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Format(format, args);
  va_end(args);
  return nullptr;
}

std::nullptr_t RefuseOpen(int32_t* error, int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Format(format, args);
  va_end(args);
  if (error != nullptr) *error = code;
  return nullptr;
}

std::nullptr_t FailOpen(int32_t* error, int32_t code) {
  if (error != nullptr) *error = code;
  return nullptr;
}

const char* ProblemText() { return problem; }
