#!/usr/bin/env bash
# The tests again, built with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer
# (float-cast-overflow included, every finding fatal) in build/asan.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" --output-junit "$PWD/build/asan/junit.xml"
