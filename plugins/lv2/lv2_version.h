// The bundle's LV2 version, mapped from the product's: for the Turtle writer and its tests.
// LV2 has no major version (the plug-in's URI is its major) and takes an odd minor as a
// development release and 0 as experimental, which hosts hide from users.
#pragma once

#include <cstdint>

struct Lv2Version {
  int32_t minor;  // even and non-zero for every product version from 0.1.0 on
  int32_t micro;
};

// The product's major version in the hundreds and twice its minor below them, so that the LV2
// minor version is even and grows with every release: 1.0.0 is 100.0, 1.1.0 is 102.0, 2.0.0 is
// 200.0. A product minor version of 50 or more would run into the next major's numbers.
constexpr int32_t kLv2MinorsPerMajor = 100;

constexpr Lv2Version Lv2VersionOf(int32_t major, int32_t minor, int32_t patch) {
  return {kLv2MinorsPerMajor * major + 2 * minor, patch};
}

constexpr bool Lv2VersionFits(int32_t minor) { return 2 * minor < kLv2MinorsPerMajor; }
