#!/usr/bin/env bash
# The tests again, built with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer
# (float-cast-overflow included, every finding fatal) in build/asan.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/preset_tests.sh
preset_tests asan
