#!/usr/bin/env bash
# The Python package's tests (python/tests) with Debian's python3 and pytest, on the library and
# the renderer of the build named by $1 (default build/release).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
library=$build/src/c_api/libvornelle.so.1
# Debian's interpreter, whose packages these are, not one earlier on PATH.
python=/usr/bin/python3
if ! "$python" -c 'import numpy, pytest, dask, distributed' 2>/dev/null; then
  echo "python tests: SKIP, missing python3-numpy, python3-pytest, python3-dask or python3-distributed"
  exit 0
fi
export VORNELLE_LIBRARY=$PWD/$library
export VORNELLE_RENDER=$PWD/$build/vornelle-render
export PYTHONPATH=$PWD/python${PYTHONPATH:+:$PYTHONPATH}
exec "$python" -m pytest -q -p no:cacheprovider python/tests
