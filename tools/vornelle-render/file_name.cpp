// File-name endings compared without the letters' case.
#include "file_name.h"

#include <cstring>

// Walks the last n characters of `path` beside `ending`, lowering only A to Z; a shorter path
// fails before its index could wrap.
bool HasEnding(const std::string& path, const char* ending) {
  const size_t n = std::strlen(ending);
  if (path.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = path[path.size() - n + i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != ending[i]) return false;
  }
  return true;
}
