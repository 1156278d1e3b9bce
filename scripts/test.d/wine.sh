#!/usr/bin/env bash
# The Windows DLLs' tests under Wine (tests/host/wine/run.sh), the 32-bit DLL's and then the 64-bit
# DLL's, once per test run, against the Linux build named by $1 (default build/release).
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_dir=${1:-build/release}
status=0
for win_dir in build/windows build/windows64; do
  if [ -e "$win_dir/kx vornelle.dll" ]; then
    bash tests/host/wine/run.sh "$win_dir" "$linux_dir" || status=1
  else
    echo "wine tests: SKIP, $win_dir/kx vornelle.dll was not built (no mingw-w64 compiler)"
  fi
done
exit $status
