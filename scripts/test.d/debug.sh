#!/usr/bin/env bash
# The tests again in the debug build (build/debug): no optimisation, so every inline function is
# emitted where it is used, which is where a fast path's copy could be merged with the plain
# path's; the kernels' symbol check and the exactness tests must hold there too.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/preset_tests.sh
preset_tests debug
