// A fresh folder under the system's temporary folder, made for one test and removed with all it
// holds when the test ends.
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vornelle-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    // Without its folder a test would write wherever it was started: stop before it can.
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
