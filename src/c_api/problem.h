// The C interface's refusals: the per-thread problem text vornelle_problem() returns, set by
// every call that refuses or fails. For the interface's own sources and the web layer.
#pragma once

#include <cstddef>
#include <cstdint>

// Sets this thread's problem text (printf-style, cut at the text's size) and returns `code`.
[[gnu::format(printf, 2, 3)]] int32_t Refuse(int32_t code, const char* format, ...);

// Sets the problem as Refuse does and returns NULL, for the calls that return a pointer.
[[gnu::format(printf, 1, 2)]] std::nullptr_t RefuseNull(const char* format, ...);

// For the constructors that give their code: sets the problem as Refuse does, `*error` (when
// not null) to `code`, and returns NULL.
[[gnu::format(printf, 3, 4)]] std::nullptr_t RefuseOpen(int32_t* error, int32_t code,
                                                        const char* format, ...);
// For a refusal whose problem is already set: `*error` (when not null) to `code`, and NULL.
std::nullptr_t FailOpen(int32_t* error, int32_t code);
// `*error` (when not null) to VORNELLE_OK, and `made`.
template <typename T>
T* Opened(int32_t* error, T* made) {
  if (error != nullptr) *error = 0;
  return made;
}

// This thread's problem text; "" until a call refuses.
const char* ProblemText();
