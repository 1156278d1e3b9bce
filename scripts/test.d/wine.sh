#!/usr/bin/env bash
# The Windows DLL's tests under Wine (tests/wine/run.sh), once per test run, against the Linux
# build named by $1 (default build/release).
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_dir=${1:-build/release}
if [ ! -e "build/windows/kx vornelle.dll" ]; then
  echo "wine tests: SKIP, build/windows/kx vornelle.dll was not built (no mingw-w64 compiler)"
  exit 0
fi
exec bash tests/wine/run.sh build/windows "$linux_dir"
