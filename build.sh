#!/usr/bin/env bash
# Builds kx vornelle and runs its main job or its tests.
#   ./build.sh demo   build everything and render the demo
#   ./build.sh test   build everything and run every test
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh

jobs=$(nproc 2>/dev/null || echo 2)

# Each part of the project names the Debian packages it needs in scripts/setup.d/.
need_packages cmake g++ make libgtest-dev libbenchmark-dev binutils
for step in scripts/setup.d/*.sh; do
  [ -e "$step" ] && source "$step"
done

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
# Further builds (other targets, other platforms) in scripts/build.d/.
for step in scripts/build.d/*.sh; do
  [ -e "$step" ] && source "$step"
done

case "${1:-demo}" in
  demo)
    ./scripts/demo.sh build/release
    ;;
  test)
    ctest --preset release -j "$jobs"
    for step in scripts/test.d/*.sh; do
      [ -e "$step" ] && bash "$step" build/release
    done
    ;;
  web) exec ./scripts/web.sh ;;
  *)
    echo "usage: $0 demo|test" >&2
    exit 2
    ;;
esac
