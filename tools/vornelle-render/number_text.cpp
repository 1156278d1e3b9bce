// The renderer's real numbers in its messages.
#include "number_text.h"

#include <charconv>

std::string ExactNumber(double v) {
  char s[32];  // the longest shortest form of a double is 24 characters
  const std::to_chars_result r = std::to_chars(s, s + sizeof s, v);
  return std::string(s, r.ptr);
}
